#pragma once
// The report variables: the list dialog "Variables" (TVariablesForm) and
// the editor of one variable (TVariablesEditForm) with its three kinds:
// prompt variables (value, input type, lookup), normal variables (value)
// and dataset variables (dataset and field).

#include "designer/dialogs/DesignTarget.h"
#include "designer/dialogs/EditForm.h"
#include "designer/dialogs/ItemsForm.h"
#include "platform/values/Variant.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class TvxrVariable;

enum TVariableKind : int { vkPrompt = 0, vkNormal = 1, vkDataset = 2 };

// The value text converted by the input type (a TvxrVariableType index):
// text, 32-bit integer, float, currency, date or time. Raises the
// conversion error of the platform.
Variant ConvertVariableValue(const QString& text, int inputType);

class TVariablesEditForm : public TEditForm
{
    Q_OBJECT

public:
    TVariablesEditForm(const TDesignTarget& target, QWidget* parent = nullptr);

    QLineEdit* eName() const { return FName; }
    QComboBox* eType() const { return FType; }
    QLineEdit* eValue() const { return FValue; }
    QLineEdit* eDataset() const { return FDataset; }
    QLineEdit* eField() const { return FField; }
    QPushButton* btnSelectDataField() const { return FSelectDataField; }
    QComboBox* eInputType() const { return FInputType; }
    QLineEdit* eLookupDataset() const { return FLookupDataset; }
    QLineEdit* eLookupField() const { return FLookupField; }
    QPushButton* btnSelectLookup() const { return FSelectLookup; }

    // Fills the fields from a variable (Edit, Copy); the name only when asked.
    void LoadFrom(const TvxrVariable& variable, bool withName);
    // Writes the fields into the variable. OK has checked the value, so
    // nothing is written half.
    void WriteTo(TvxrVariable& variable) const;

    // Shows the fields of the chosen kind.
    void eTypeChange();
    // Checks the name (a changed one against the report's names) and the
    // value; a failure shows the error box and keeps the dialog open.
    void btnOkClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDesignTarget FTarget;
    QString FOpeningName;
    QFormLayout* FForm;
    QLineEdit *FName, *FValue, *FDataset, *FField, *FLookupDataset, *FLookupField;
    QComboBox *FType, *FInputType;
    QPushButton *FSelectDataField, *FSelectLookup;
    QWidget *FDatasetRow, *FLookupDatasetRow;

    void SelectDataField(QLineEdit* dataset, QLineEdit* field);
};

class TVariablesForm : public TItemsForm
{
    Q_OBJECT

public:
    TVariablesForm(const TDesignTarget& target, QWidget* parent = nullptr);

protected:
    void AddItem() override;
    void EditItem() override;
    void DeleteItem(int index) override;
    void CopyItem() override;
    void FillList() override;

private:
    TDesignTarget FTarget;

    TvxrVariable* CurrentVariable() const;
    // Runs the editor and, on OK, adds a variable written from it.
    void AddFrom(TVariablesEditForm& dialog);
};

// The "Variables" dialog over the target's report.
void ShowVariablesForm(const TDesignTarget& target, QWidget* parent = nullptr);
