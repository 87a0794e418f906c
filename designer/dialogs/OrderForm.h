#pragma once
// TvxOrderForm: "Edit...", the ordering dialog of the form design surface
// (tab order, creation order). The caller fills ListBox1, runs the dialog
// and applies the order of the entries on OK; Up and Down move the current
// entry one place, and entries can be dragged onto each other.

#include <QDialog>

class QPushButton;
class TvxListBox;

class TvxOrderForm : public QDialog
{
    Q_OBJECT

public:
    explicit TvxOrderForm(QWidget* parent = nullptr);

    TvxListBox* ListBox1() const { return FList; }
    QPushButton* btnUp() const { return FUp; }
    QPushButton* btnDown() const { return FDown; }
    QPushButton* btnOk() const { return FOk; }
    QPushButton* btnCancel() const { return FCancel; }

    // The entries' texts in their current order.
    QStringList Entries() const;

private:
    TvxListBox* FList;
    QPushButton *FUp, *FDown, *FOk, *FCancel;
};
