#pragma once
// TvxStringGrid: a grid of texts whose cells edit with a pick list, a
// button ("...") or plainly, as OnGetEditStyle decides per column, and that
// can grow and shrink by itself (AutoAdd): Down on a last row that holds
// text, or Tab from its last cell, appends an empty row; leaving an empty
// last row removes it again.
// Cells are addressed column first, as Cells(col, row).

#include <QStringList>
#include <QTableWidget>

#include <functional>

enum TEditStyle { esSimple, esEllipsis, esPickList };

class TvxStringGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit TvxStringGrid(QWidget* parent = nullptr);

    bool AutoAdd() const { return FAutoAdd; }
    void SetAutoAdd(bool value) { FAutoAdd = value; }
    // Leading rows and columns that hold titles (not edited, not counted by
    // AutoAdd); 0 at creation: the headers hold the titles.
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int value) { FFixedRows = std::max(0, value); }
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int value) { FFixedCols = std::max(0, value); }

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    std::function<void()> OnEditButtonClick;
    std::function<void(int col, QStringList& items)> OnGetPickList;
    std::function<void(int col, TEditStyle& style)> OnGetEditStyle;

    // The edit style of a column's cells (esSimple unless OnGetEditStyle
    // says otherwise) and the items of its pick list.
    TEditStyle EditStyleOf(int col) const;
    QStringList PickListOf(int col) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    bool FAutoAdd = false;
    int FFixedRows = 0;
    int FFixedCols = 0;

    bool LastRowHoldsText() const;
};
