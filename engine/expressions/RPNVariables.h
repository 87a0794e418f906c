#pragma once
// The named values of one expression: names that are neither functions nor
// data fields resolve to an item here when the expression is compiled.

#include "platform/classes/Collection.h"

class TRPNVariableItem : public TCollectionItem
{
    LM_CLASS(TRPNVariableItem)
public:
    explicit TRPNVariableItem(TCollection* collection = nullptr) : TCollectionItem(collection) {}

    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& value) { FValue = value; }
    QString DisplayName() const override;

private:
    QString FName;
    Variant FValue;
};

class TRPNVariables : public TCollection
{
    LM_CLASS(TRPNVariables)
public:
    explicit TRPNVariables(TPersistent* owner = nullptr);

    TRPNVariableItem* Add();
    TRPNVariableItem* GetItem(int index) const;
    // First item whose Name equals name, ignoring case; nullptr when none.
    TRPNVariableItem* Find(const QString& name) const;
    // As Find; raises EExprException "Can't find Variable <name>." when none.
    TRPNVariableItem* FindByName(const QString& name) const;
};
