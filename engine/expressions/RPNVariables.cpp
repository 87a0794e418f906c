#include "engine/expressions/RPNVariables.h"

#include "engine/expressions/ExprException.h"

const ClassInfo& TRPNVariableItem::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TRPNVariableItem, TCollectionItem>(QStringLiteral("TRPNVariableItem"))
                                      .String(QStringLiteral("Name"), &TRPNVariableItem::Name, &TRPNVariableItem::SetName)
                                      .VariantProp(QStringLiteral("Value"), &TRPNVariableItem::Value,
                                                   &TRPNVariableItem::SetValue)
                                      .Build();
    return info;
}

QString TRPNVariableItem::DisplayName() const
{
    return FName.isEmpty() ? TCollectionItem::DisplayName() : FName;
}

const ClassInfo& TRPNVariables::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TRPNVariables, TCollection>(QStringLiteral("TRPNVariables")).BuildAbstract();
    return info;
}

TRPNVariables::TRPNVariables(TPersistent* owner) : TCollection(TRPNVariableItem::StaticClassInfo(), owner) {}

TRPNVariableItem* TRPNVariables::Add()
{
    return static_cast<TRPNVariableItem*>(TCollection::Add());
}

TRPNVariableItem* TRPNVariables::GetItem(int index) const
{
    return static_cast<TRPNVariableItem*>(Items(index));
}

TRPNVariableItem* TRPNVariables::Find(const QString& name) const
{
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        auto* item = GetItem(i);
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

TRPNVariableItem* TRPNVariables::FindByName(const QString& name) const
{
    if (TRPNVariableItem* item = Find(name))
        return item;
    throw EExprException(ExprMessages::VariableNotFound(name));
}
