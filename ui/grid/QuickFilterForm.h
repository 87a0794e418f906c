#pragma once
// "Quick filter": the From/To range dialog of a grid column. OK checks that
// both values read as the column's type ("Insert integer into edits."...);
// a refused value keeps the dialog open. Leaving From fills an empty To.

#include "platform/dataset/DataSetTypes.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TQuickFilterForm : public QDialog
{
    Q_OBJECT

public:
    TQuickFilterForm(QWidget* parent, TFieldType fieldType);

    QLineEdit* Edit1() const { return FEdit1; }
    QLineEdit* Edit2() const { return FEdit2; }
    QPushButton* OkButton() const { return FOk; }
    // Shows the dialog through the modal runner; true on OK.
    bool Execute();
    // The check of OK; an error box and false for values that do not fit.
    bool CheckValues();

private:
    TFieldType FFieldType;
    QLineEdit* FEdit1;
    QLineEdit* FEdit2;
    QPushButton* FOk;
};
