#pragma once
// The translation hook: texts, forms and controls pass through it so that an
// installed translator could translate them. Neither program installs one,
// so texts stay as written. A translator asks its engine for a text by the
// text's CRC-32; a leading ">" marks a text that is shown untranslated
// (without the ">") whenever a translator is installed.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ClassInfo;
class QMetaObject;
class QObject;
class TComponent;
class TControl;

// Gives the translation of a text, looked up by its CRC-32.
class ITranslateEngine
{
public:
    virtual ~ITranslateEngine() = default;
    virtual QString Translate(uint32_t crc, const QString& text) = 0;
};

// Told every translated text with the CRC-32 of its original.
class ITranslateRecorder
{
public:
    virtual ~ITranslateRecorder() = default;
    virtual void Record(const QString& translated, uint32_t crc) = 0;
};

enum TTranslateMode : int { tmOff = 0, tmOn = 1 };

class TTranslator
{
public:
    TTranslateMode Mode() const { return FMode; }
    void SetMode(TTranslateMode v) { FMode = v; }
    ITranslateEngine* Engine() const { return FEngine.get(); }
    void SetEngine(std::shared_ptr<ITranslateEngine> v) { FEngine = std::move(v); }
    ITranslateRecorder* Recorder() const { return FRecorder.get(); }
    void SetRecorder(std::shared_ptr<ITranslateRecorder> v) { FRecorder = std::move(v); }

    // The translation rule: "" stays ""; a leading ">" is dropped and the
    // rest kept as is; otherwise, in mode on, the engine's translation
    // (raises Exception "Translate engine not assigned" without an engine).
    QString Translate(const QString& text) const;

private:
    TTranslateMode FMode = tmOff;
    std::shared_ptr<ITranslateEngine> FEngine;
    std::shared_ptr<ITranslateRecorder> FRecorder;
};

// The installed translator (nullptr: none) and its slot.
TTranslator* Translator();
void SetTranslator(std::shared_ptr<TTranslator> translator);

// CRC-32 (zlib's) of the text's bytes in the process code page.
uint32_t TextCrc32(const QString& text);

// Text unchanged while no translator is installed; else its rule.
QString Translate(const QString& text);

// How components of a class are translated. The first registered procedure
// whose class the component belongs to (the class or a descendant), in
// registration order, is called; nothing in either program registers one.
using TComponentTranslateProc = std::function<void(TTranslator&, TComponent&)>;
using TObjectTranslateProc = std::function<void(TTranslator&, QObject&)>;
void RegisterTranslateProc(const ClassInfo& cls, TComponentTranslateProc proc);
void RegisterTranslateProc(const QMetaObject& cls, TObjectTranslateProc proc);
// Forgets every registered procedure (tests).
void ClearTranslateProcs();

// With a translator in mode on: the registered procedure of the component's
// class, if any; otherwise nothing.
void TranslateComponent(TComponent* component);
void TranslateComponent(QObject* object);
// In mode on: the form, then every component it owns, in order (for a
// QObject form: every descendant object, depth first).
void TranslateForm(TComponent* form);
void TranslateForm(QObject* form);
// In mode on: the control, then its child controls depth first in child
// order (for a QObject: its children).
void TranslateControls(TControl* control);
void TranslateControls(QObject* control);
