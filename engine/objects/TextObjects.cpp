#include "engine/objects/TextObjects.h"

#include "engine/base/Log.h"
#include "engine/datasets/ReportDataset.h"
#include "engine/datasets/Variables.h"
#include "engine/expressions/RPNExpr.h"
#include "engine/objects/ReportFont.h"
#include "engine/objects/TextHelpers.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/Report.h"
#include "engine/report/ReportExprEnvironment.h"
#include "engine/report/ReportError.h"
#include "platform/core/Exceptions.h"
#include "platform/values/CodePage.h"
#include "platform/values/FormatSettings.h"

QString FollowNameCaption(const QString& caption, const QString& labelName, const QString& oldName,
                          const QString& newName)
{
    QString result = caption == oldName ? labelName : caption;
    return result == labelName ? newName : result;
}

namespace {
// The setter of a variable or data-field name: the caption follows the name,
// except while loading, when the stored caption stands.
void SetFollowedName(TvxrLabel& label, QString& name, const QString& value)
{
    if (label.HasState(csLoading)) {
        name = value;
        return;
    }
    const QString caption = FollowNameCaption(label.Caption(), label.Name(), name, value);
    name = value;
    label.SetCaption(caption);
}
} // namespace

// ---- TvxrExprLabel -------------------------------------------------------------------------

const ClassInfo& TvxrExprLabel::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxrExprLabel, TvxrLabel>(QStringLiteral("TvxrExprLabel"))
            .String(QStringLiteral("Expression"), &TvxrExprLabel::Expression, &TvxrExprLabel::SetExpression)
            .Boolean(QStringLiteral("ResetAfterPrint"), &TvxrExprLabel::ResetAfterPrint,
                     &TvxrExprLabel::SetResetAfterPrint, false)
            .String(QStringLiteral("Mask"), &TvxrExprLabel::Mask, &TvxrExprLabel::SetMask)
            .Build();
    return info;
}

TvxrExprLabel::TvxrExprLabel(TComponent* owner) : TvxrLabel(owner), FExpr(std::make_unique<TvxRPNExpr>()) {}

TvxrExprLabel::~TvxrExprLabel() = default;

QString TvxrExprLabel::Expression() const
{
    return FExpr->Expression();
}

void TvxrExprLabel::SetExpression(const QString& value)
{
    FExpr->SetExpression(value);
}

void TvxrExprLabel::Prepare()
{
    PrepareExpression(*FExpr);
}

void TvxrExprLabel::Accumulate()
{
    FExpr->Accumulate();
}

void TvxrExprLabel::PrepareForPrint()
{
    TvxLog& log = GetLog();
    if (log.Enabled())
        log.Log(QStringLiteral("vxReport"), QStringLiteral("PrepareForPrint Name=%1, Expression=%2")
                                                .arg(Name(), FExpr->Expression()));
    try {
        FExpr->Evaluate(FValue);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        FValue = Variant(ExceptionText(e));
    }
    SetCaption(FormatVariant(FMask, FValue));
}

void TvxrExprLabel::Print(int offsetX, int offsetY)
{
    TvxrLabel::Print(offsetX, offsetY);
    if (FResetAfterPrint)
        FExpr->ResetAggregates();
}

// ---- TvxrSysLabel --------------------------------------------------------------------------

const ClassInfo& TvxrSysLabel::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxrSysLabel, TvxrLabel>(QStringLiteral("TvxrSysLabel"))
            .Enumeration(QStringLiteral("SysData"), &TvxrSysLabel::SysData, &TvxrSysLabel::SetSysData, SysDataInfo(),
                         sdDate)
            .String(QStringLiteral("Mask"), &TvxrSysLabel::Mask, &TvxrSysLabel::SetMask)
            .Build();
    return info;
}

TvxrSysLabel::TvxrSysLabel(TComponent* owner) : TvxrLabel(owner) {}

void TvxrSysLabel::PrepareForPrint()
{
    switch (FSysData) {
    case sdDate:
        SetCaption(FormatDateTime(FMask.isEmpty() ? FormatSettings().ShortDateFormat : FMask, Date()));
        break;
    case sdTime:
        SetCaption(FormatDateTime(FMask.isEmpty() ? FormatSettings().LongTimeFormat : FMask, Time()));
        break;
    case sdPageNumber:
        SetCaption(QString::number(GetPage()->PageNumber()));
        break;
    case sdPageCount:
        SetCaption(QStringLiteral("[PageCount]"));
        break;
    case vxDetailNumber: {
        for (TvxrCustomBand* band = GetBand(); band; band = ObjectCast<TvxrCustomBand>(band->Parent())) {
            SetCaption(QString::number(band->DetailNumber()));
            if (band->BandType() == btLoop || band->BandType() == btGroup)
                break;
        }
        break;
    }
    }
}

// ---- TvxrVarLabel --------------------------------------------------------------------------

const ClassInfo& TvxrVarLabel::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxrVarLabel, TvxrLabel>(QStringLiteral("TvxrVarLabel"))
            .String(QStringLiteral("Variable"), &TvxrVarLabel::Variable, &TvxrVarLabel::SetVariable)
            .String(QStringLiteral("Mask"), &TvxrVarLabel::Mask, &TvxrVarLabel::SetMask)
            .Build();
    return info;
}

TvxrVarLabel::TvxrVarLabel(TComponent* owner) : TvxrLabel(owner) {}

void TvxrVarLabel::SetVariable(const QString& value)
{
    SetFollowedName(*this, FVariable, value);
}

void TvxrVarLabel::PrepareForPrint()
{
    TvxrReport* report = Report();
    if (!report)
        return;
    SetCaption(FormatVariant(FMask, report->Variables()->VariableByName(FVariable)->GetValue()));
}

// ---- TvxrDBText ----------------------------------------------------------------------------

const ClassInfo& TvxrDBText::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxrDBText, TvxrLabel>(QStringLiteral("TvxrDBText"))
            .String(QStringLiteral("DataField"), &TvxrDBText::DataField, &TvxrDBText::SetDataField)
            .String(QStringLiteral("Dataset"), &TvxrDBText::Dataset, &TvxrDBText::SetDataset)
            .String(QStringLiteral("Mask"), &TvxrDBText::Mask, &TvxrDBText::SetMask)
            .String(QStringLiteral("EmptyValue"), &TvxrDBText::EmptyValue, &TvxrDBText::SetEmptyValue)
            .Enumeration(QStringLiteral("Encoding"), &TvxrDBText::Encoding, &TvxrDBText::SetEncoding, EncodingInfo(),
                         enDefault)
            .Build();
    return info;
}

TvxrDBText::TvxrDBText(TComponent* owner) : TvxrLabel(owner) {}

void TvxrDBText::SetDataField(const QString& value)
{
    SetFollowedName(*this, FDataField, value);
}

void TvxrDBText::Prepare()
{
    FResolved = LinkDataset(FDataset, FResolved);   // none prints "Dataset not assigned"
}

void TvxrDBText::PrepareForPrint()
{
    QString caption;
    try {
        if (!FResolved) {
            caption = QStringLiteral("Dataset not assigned");
        } else if (!FResolved->NullValue(FDataField)) {
            caption = FResolved->DisplayText(FDataField, FMask);
            if (FEncoding == enUTF8)
                caption = TextDecodedFromUtf8(caption);
        }
        if (caption.isEmpty() && !FEmptyValue.isEmpty())
            caption = FEmptyValue;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        caption = ExceptionText(e);
    }
    SetCaption(caption);
}

void TvxrDBText::Notification(TComponent* component, TOperation operation)
{
    TvxrLabel::Notification(component, operation);
    if (operation == opRemove && component == FResolved)
        FResolved = nullptr;
}
