#pragma once
// "Report Properties": the report's description.

#include "designer/dialogs/DesignTarget.h"
#include "designer/dialogs/EditForm.h"

class QPlainTextEdit;

class TReportPropertiesForm : public TEditForm
{
    Q_OBJECT

public:
    TReportPropertiesForm(const TDesignTarget& target, QWidget* parent = nullptr);

    QPlainTextEdit* eDescription() const { return FDescription; }
    void btnOkClick() override;

private:
    TDesignTarget FTarget;
    QPlainTextEdit* FDescription;
};

// Runs the dialog over the target's report; true when the description was stored.
bool ShowReportProperties(const TDesignTarget& target, QWidget* parent = nullptr);
