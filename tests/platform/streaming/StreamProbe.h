/*
 * Declares the fixture classes that text-reading and text-writing tests load and compare.
 * TStreamProbe has one property for each kind of value the text can hold, from plain numbers to
 * owned objects and a component reference. Its setters for owned objects copy content with Assign,
 * so the probe keeps its own instances. SetCount, together with the public LoadedCalls and
 * BuddyAtLoaded fields, records what happened while a reader filled the component, so tests can
 * check the loading order afterwards. Tests call RegisterStreamProbes before reading text that
 * names these classes.
 */
#pragma once
// Test classes for component text: a component with a property of every
// kind, a collection item with a reference, and a windowed control that
// nests children.

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/Controls.h"
#include "platform/classes/Strings.h"
#include "platform/graphics/Graphics.h"

// The text with its line ends made CR LF, as component text is written.
inline QString Crlf(const QString& text)
{
    // A copy is needed because QString::replace works in place and the argument is const. "a\nb"
    // becomes "a\r\nb". Text that already has "\r\n" would come out as "\r\r\n", so pass text with
    // bare LF only.
    QString s = text;
    return s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

enum TProbeMood { pmCalm, pmBusy, pmAngry };
const EnumInfo& ProbeMoodInfo();

// A collection item with two plain values and a component reference, so collection tests can cover
// references inside items.
class TProbeItem : public TCollectionItem
{
    LM_CLASS(TProbeItem)
public:
    explicit TProbeItem(TCollection* collection) : TCollectionItem(collection) {}

    QString Title() const { return FTitle; }
    void SetTitle(const QString& v) { FTitle = v; }
    int Weight() const { return FWeight; }
    void SetWeight(int v) { FWeight = v; }
    TComponent* Link() const { return FLink; }
    void SetLink(TComponent* v) { FLink = v; }

private:
    QString FTitle;
    int FWeight = 0;
    // A non-owning pointer that this class never clears; whatever sets it decides how long the
    // target lives.
    TComponent* FLink = nullptr;
};

class TStreamProbe : public TComponent
{
    LM_CLASS(TStreamProbe)
public:
    explicit TStreamProbe(TComponent* owner);
    ~TStreamProbe() override;

    int Count() const { return FCount; }
    void SetCount(int v)
    {
        // Overwritten on each call, so the flag reflects only the last assignment and whether
        // csLoading was set at that moment.
        FCount = v;
        FCountSetWhileLoading = HasState(csLoading);
    }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    int64_t Big() const { return FBig; }
    void SetBig(int64_t v) { FBig = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    bool Shown() const { return FShown; }
    void SetShown(bool v) { FShown = v; }
    TProbeMood Mood() const { return FMood; }
    void SetMood(TProbeMood v) { FMood = v; }
    TFontStyles Styles() const { return FStyles; }
    void SetStyles(TFontStyles v) { FStyles = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    float Scale() const { return FScale; }
    void SetScale(float v) { FScale = v; }
    Currency Price() const { return FPrice; }
    void SetPrice(Currency v) { FPrice = v; }
    double Stamp() const { return FStamp; }
    void SetStamp(double v) { FStamp = v; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v) { FCaption = v; }
    QString Notes() const { return FNotes; }
    void SetNotes(const QString& v) { FNotes = v; }
    QString Wide() const { return FWide; }
    void SetWide(const QString& v) { FWide = v; }
    QChar Letter() const { return FLetter; }
    void SetLetter(QChar v) { FLetter = v; }
    Variant Value() const { return FValue; }
    void SetValue(const Variant& v) { FValue = v; }
    TStrings* Lines() const { return FLines; }
    // Assign copies the lines into the probe's own list, so FLines keeps its identity and the
    // caller keeps ownership of v. The same holds for Items, Font and Picture.
    void SetLines(TStrings* v) { FLines->Assign(v); }
    TCollection* Items() const { return FItems; }
    void SetItems(TCollection* v) { FItems->Assign(v); }
    TFont* Font() const { return FFont; }
    void SetFont(TFont* v) { FFont->Assign(v); }
    TComponent* Buddy() const { return FBuddy; }
    void SetBuddy(TComponent* v);
    // The event is held as plain text, the handler's name, rather than as a callable.
    QString OnChange() const { return FOnChange; }
    void SetOnChange(const QString& v) { FOnChange = v; }
    TPicture* Picture() const { return FPicture; }
    void SetPicture(TPicture* v) { FPicture->Assign(v); }

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

    // What the reader did, seen from the component.
    int LoadedCalls = 0;
    // Written by SetCount; it is public so tests can read it after loading.
    bool FCountSetWhileLoading = false;
    TComponent* BuddyAtLoaded = nullptr;

private:
    int FCount = 0;
    // Color and Shown start at non-zero defaults, unlike the other plain fields.
    TColor FColor = clBtnFace;
    int64_t FBig = 0;
    bool FActive = false;
    bool FShown = true;
    TProbeMood FMood = pmCalm;
    // A bit set indexed by style: fsBold and fsStrikeOut together are (1 << fsBold) | (1 <<
    // fsStrikeOut), and 0 is no style.
    TFontStyles FStyles = 0;
    double FRatio = 0;
    float FScale = 0;
    // The value is held as an integer in `scaled`. The parser test shows that a price of 12.5
    // reads as 125000, a factor of 10000.
    Currency FPrice;
    double FStamp = 0;
    QString FCaption;
    QString FNotes;
    QString FWide;
    QChar FLetter;
    Variant FValue;
    // These owned pointers have no initializer here. The constructor must create them before any
    // setter runs, because the setters dereference them through Assign.
    TStringList* FLines;
    TCollection* FItems;
    TFont* FFont;
    TComponent* FBuddy = nullptr;
    QString FOnChange;
    TPicture* FPicture;
};

// A windowed control with a caption; nests other controls.
class TProbePanel : public TWinControl
{
    LM_CLASS(TProbePanel)
public:
    // Adds nothing to TWinControl; it only gives tests a registered windowed class that can take
    // child controls.
    explicit TProbePanel(TComponent* owner) : TWinControl(owner) {}
};

// Registers the test classes and the control types (once).
void RegisterStreamProbes();
