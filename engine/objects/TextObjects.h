#pragma once
// The text labels that compute their caption before each print: the
// expression label, the system-data label, the variable label and the
// data-field label.

#include "engine/objects/Label.h"
#include "platform/values/Variant.h"

#include <memory>

class TvxRPNExpr;
class TvxrDataset;

class TvxrExprLabel : public TvxrLabel
{
    LM_CLASS(TvxrExprLabel)
public:
    explicit TvxrExprLabel(TComponent* owner);
    ~TvxrExprLabel() override;

    QString Expression() const;
    void SetExpression(const QString& value);
    bool ResetAfterPrint() const { return FResetAfterPrint; }
    void SetResetAfterPrint(bool value) { FResetAfterPrint = value; }
    const QString& Mask() const { return FMask; }
    void SetMask(const QString& value) { FMask = value; }
    // The last computed value (script function Value).
    const Variant& Value() const { return FValue; }
    TvxRPNExpr* Expr() const { return FExpr.get(); }

    void Prepare() override;
    void Accumulate() override;
    void PrepareForPrint() override;
    void Print(int offsetX, int offsetY) override;

private:
    std::unique_ptr<TvxRPNExpr> FExpr;
    bool FResetAfterPrint = false;
    QString FMask;
    Variant FValue;
};

class TvxrSysLabel : public TvxrLabel
{
    LM_CLASS(TvxrSysLabel)
public:
    explicit TvxrSysLabel(TComponent* owner);

    TSysData SysData() const { return FSysData; }
    void SetSysData(TSysData value) { FSysData = value; }
    const QString& Mask() const { return FMask; }
    void SetMask(const QString& value) { FMask = value; }

    void PrepareForPrint() override;

private:
    TSysData FSysData = sdDate;
    QString FMask;
};

class TvxrVarLabel : public TvxrLabel
{
    LM_CLASS(TvxrVarLabel)
public:
    explicit TvxrVarLabel(TComponent* owner);

    const QString& Variable() const { return FVariable; }
    void SetVariable(const QString& value);
    const QString& Mask() const { return FMask; }
    void SetMask(const QString& value) { FMask = value; }

    void PrepareForPrint() override;

private:
    QString FVariable;
    QString FMask;
};

class TvxrDBText : public TvxrLabel
{
    LM_CLASS(TvxrDBText)
public:
    explicit TvxrDBText(TComponent* owner);

    const QString& DataField() const { return FDataField; }
    void SetDataField(const QString& value);
    const QString& Dataset() const { return FDataset; }
    void SetDataset(const QString& value) { FDataset = value; }
    const QString& Mask() const { return FMask; }
    void SetMask(const QString& value) { FMask = value; }
    const QString& EmptyValue() const { return FEmptyValue; }
    void SetEmptyValue(const QString& value) { FEmptyValue = value; }
    TEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TEncoding value) { FEncoding = value; }
    // The dataset found by Prepare; nullptr when none.
    TvxrDataset* ResolvedDataset() const { return FResolved; }

    void Prepare() override;
    void PrepareForPrint() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    QString FDataField;
    QString FDataset;
    QString FMask;
    QString FEmptyValue;
    TEncoding FEncoding = enDefault;
    TvxrDataset* FResolved = nullptr;
};

// Caption changes of the variable and data-field labels: when the caption
// shows the old name (or the label's own name), it follows the new one.
QString FollowNameCaption(const QString& caption, const QString& labelName, const QString& oldName,
                          const QString& newName);
