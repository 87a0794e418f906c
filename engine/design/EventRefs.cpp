#include "engine/design/EventRefs.h"

#include "platform/classes/Component.h"
#include "platform/classes/TypeInfo.h"

namespace {

bool IsIdentChar(QChar c, bool first)
{
    return c == u'_' || (c.unicode() < 128 && (c.isLetter() || (!first && c.isDigit())));
}

} // namespace

QStringList GetProcedureNames(const QStringList& code)
{
    static const QString head = QStringLiteral("PROCEDURE ");
    QStringList names;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QString line = code[i].trimmed();
        if (!line.toUpper().startsWith(head))
            continue;
        const QString rest = line.mid(head.size()).trimmed();
        qsizetype n = 0;
        while (n < rest.size() && IsIdentChar(rest[n], n == 0))
            ++n;
        if (n == 0)
            continue;
        // The head ends at the first ";" (or opens its parameters with "(").
        QChar ending;
        QString tail = rest.mid(n);
        for (qsizetype j = i; ending.isNull();) {
            for (QChar c : tail)
                if (c == u';' || c == u'(') {
                    ending = c;
                    break;
                }
            if (!ending.isNull() || ++j >= code.size())
                break;
            tail = code[j];
        }
        if (ending == u';')
            names << rest.left(n);
    }
    return names;
}

std::vector<TEventReference> EventReferences(TComponent* root)
{
    std::vector<TEventReference> refs;
    for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* c = root->Components(i);
        for (const PropInfo* prop : c->ClassType().Properties()) {
            if (prop->Kind != TTypeKind::String || !prop->Name.startsWith(QLatin1String("On")) || !prop->Get)
                continue;
            const QString value = prop->Get(*c).toString();
            if (!value.isEmpty())
                refs.push_back({c, prop, value});
        }
    }
    return refs;
}

void ClearMissingEventRefs(TComponent* root, const QStringList& procedureNames)
{
    for (const TEventReference& ref : EventReferences(root)) {
        const bool cleared = ref.Property->Name.compare(QLatin1String("OnPrint"), Qt::CaseInsensitive) == 0 ||
                             ref.Property->Name.compare(QLatin1String("OnBeforePrint"), Qt::CaseInsensitive) == 0;
        if (cleared && ref.Property->Set && !procedureNames.contains(ref.Value, Qt::CaseInsensitive))
            ref.Property->Set(*ref.Component, Variant(QString()));
    }
}
