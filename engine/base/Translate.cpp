#include "engine/base/Translate.h"

#include "platform/classes/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/values/CodePage.h"

#include <QMetaObject>
#include <QObject>

#include <vector>
#include <zlib.h>

namespace {

std::shared_ptr<TTranslator> gTranslator;

struct ComponentProc
{
    const ClassInfo* cls;
    TComponentTranslateProc proc;
};
struct ObjectProc
{
    const QMetaObject* cls;
    TObjectTranslateProc proc;
};

std::vector<ComponentProc>& componentProcs()
{
    static std::vector<ComponentProc> procs;
    return procs;
}

std::vector<ObjectProc>& objectProcs()
{
    static std::vector<ObjectProc> procs;
    return procs;
}

// The translator when one is installed and in mode on.
TTranslator* activeTranslator()
{
    TTranslator* t = gTranslator.get();
    return t && t->Mode() == tmOn ? t : nullptr;
}

void translateDescendants(QObject* object)
{
    for (QObject* child : object->children()) {
        TranslateComponent(child);
        translateDescendants(child);
    }
}

} // namespace

QString TTranslator::Translate(const QString& text) const
{
    if (text.isEmpty())
        return QString();
    if (text.front() == u'>')
        return text.mid(1);
    if (FMode != tmOn)
        return text;
    if (!FEngine)
        throw Exception(QStringLiteral("Translate engine not assigned"));
    const uint32_t crc = TextCrc32(text);
    const QString result = FEngine->Translate(crc, text);
    if (FRecorder)
        FRecorder->Record(result, crc);
    return result;
}

TTranslator* Translator()
{
    return gTranslator.get();
}

void SetTranslator(std::shared_ptr<TTranslator> translator)
{
    gTranslator = std::move(translator);
}

uint32_t TextCrc32(const QString& text)
{
    const QByteArray bytes = EncodeAnsi(text);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    return uint32_t(crc);
}

QString Translate(const QString& text)
{
    TTranslator* t = gTranslator.get();
    return t ? t->Translate(text) : text;
}

void RegisterTranslateProc(const ClassInfo& cls, TComponentTranslateProc proc)
{
    componentProcs().push_back({&cls, std::move(proc)});
}

void RegisterTranslateProc(const QMetaObject& cls, TObjectTranslateProc proc)
{
    objectProcs().push_back({&cls, std::move(proc)});
}

void ClearTranslateProcs()
{
    componentProcs().clear();
    objectProcs().clear();
}

void TranslateComponent(TComponent* component)
{
    TTranslator* t = activeTranslator();
    if (!t || !component)
        return;
    for (const ComponentProc& entry : componentProcs())
        if (component->InheritsFrom(*entry.cls)) {
            entry.proc(*t, *component);
            return;
        }
}

void TranslateComponent(QObject* object)
{
    TTranslator* t = activeTranslator();
    if (!t || !object)
        return;
    for (const ObjectProc& entry : objectProcs())
        if (object->metaObject()->inherits(entry.cls)) {
            entry.proc(*t, *object);
            return;
        }
}

void TranslateForm(TComponent* form)
{
    if (!activeTranslator() || !form)
        return;
    TranslateComponent(form);
    for (int i = 0; i < form->ComponentCount(); ++i)
        TranslateComponent(form->Components(i));
}

void TranslateForm(QObject* form)
{
    if (!activeTranslator() || !form)
        return;
    TranslateComponent(form);
    translateDescendants(form);
}

void TranslateControls(TControl* control)
{
    if (!activeTranslator() || !control)
        return;
    TranslateComponent(control);
    if (auto* win = ObjectCast<TWinControl>(control))
        for (int i = 0; i < win->ControlCount(); ++i)
            TranslateControls(win->Controls(i));
}

void TranslateControls(QObject* control)
{
    if (!activeTranslator() || !control)
        return;
    TranslateComponent(control);
    translateDescendants(control);
}
