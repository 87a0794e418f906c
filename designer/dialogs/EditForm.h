#pragma once
// TEditForm: the OK/Cancel dialog the designer's edit dialogs derive from.
// Derived dialogs lay their controls out in Client() and validate in their
// own btnOkClick, which calls this one last; a failure there (shown through
// the exception boundary) keeps the dialog open.

#include <QDialog>

class QPushButton;
class QWidget;

class TEditForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEditForm(QWidget* parent = nullptr);

    QWidget* Client() const { return FClient; }
    QPushButton* btnOk() const { return FOk; }
    QPushButton* btnCancel() const { return FCancel; }

    // Closes the dialog with OK.
    virtual void btnOkClick();

private:
    QWidget* FClient;
    QPushButton* FOk;
    QPushButton* FCancel;
};
