#pragma once
// TInputFrame: the grid of prompted variables that stands in for a designed
// input form ("Variable" and "Value" columns, one row per variable). One
// TlmEdit serves every value cell: the edit link (TVirtualEditor) places it
// over the cell being edited, with its "..." button (calendar for dates,
// "Find record" for variables with a lookup query) ending at the column's
// right edge. Values are edited as the variables store them (never
// converted for display); they are checked on OK (ValidateValues).
//
// Up and Down in the edit move to the row above or below and edit it, Esc
// takes back what was typed; a click or any key in the grid edits the
// focused row. The viewer embeds the
// frame in its main window; the "Set Variables" dialog hosts it.

#include "data/report/LumariReport.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TComponent;
class TInputFrame;
class TlmEdit;
class TvxrVariable;

// The rows of the grid: one variable each.
class TInputGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    std::vector<TvxrVariable*> Rows;
    void Reset(std::vector<TvxrVariable*> rows);
    void RowChanged(int row);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The text of a cell: the name, or the stored value ("     " when empty).
    QString CellText(int row, int column) const;
};

// The edit link of the value column: puts the shared edit over a cell.
class TVirtualEditor
{
public:
    explicit TVirtualEditor(TlmEdit* edit) : FEdit(edit) {}
    bool PrepareEdit(QTableView* tree, int row, int column);
    bool BeginEdit();
    bool EndEdit();
    bool CancelEdit();
    QRect GetBounds() const;
    // The cell's rectangle, its right end short of the column's edge by the
    // row height and 8 pixels, which the button then fills.
    void SetBounds(const QRect& cell);
    int Row() const { return FRow; }

private:
    TlmEdit* FEdit;
    QTableView* FTree = nullptr;
    int FRow = -1;
    int FColumn = -1;
};

class TInputFrame : public QWidget, public IInputGrid
{
    Q_OBJECT

public:
    explicit TInputFrame(QWidget* parent = nullptr);
    ~TInputFrame() override;

    QTableView* Tree() const { return FTree; }
    TInputGridModel* GridModel() const { return FModel; }
    TlmEdit* Edit() const { return FEdit; }
    QWidget* EditWidget() const;
    // The row being edited, -1 when none.
    int EditingRow() const { return FEditor ? FEditor->Row() : -1; }

    // IInputGrid
    void ClearRows() override;
    void AddRow(TvxrVariable* variable) override;
    int RowCount() const override { return int(FModel->Rows.size()); }
    TvxrVariable* RowVariable(int row) const override { return FModel->Rows.at(size_t(row)); }

    // Starts editing the focused row (the first when none has the focus).
    void EditFocusedRow();
    // Ends the edit: the edit's text becomes the variable's value (a value
    // the variable refuses leaves it as it was).
    void EndEditing();
    // The edit shows the variable's value again, as before the typing (Esc).
    void RevertEditing();
    // Checks every row's value against its variable's type; the first
    // failure shows its message, puts its row back into editing with the
    // text selected and ends in the silent abort.
    void ValidateValues();
    // Enter on the last row, once its edit ended (the dialog's OK).
    std::function<void()> OnConfirm;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* FTree;
    TInputGridModel* FModel;
    std::unique_ptr<TComponent> FEditOwner;
    TlmEdit* FEdit;
    std::unique_ptr<TVirtualEditor> FEditor;

    void StartEditing(int row);
    void EditorKeyDown(int& key, Qt::KeyboardModifiers shift);
    void FocusChanged(QWidget* now);
};
