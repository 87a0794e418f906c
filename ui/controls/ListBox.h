#pragma once
// TvxListBox: a list box that shows its own colour while focused, shows
// items that do not fit in a hint window over the item, lets the user move
// an item by dragging it onto another (DragDropReorder) and moves the
// current item with MoveUp and MoveDown. Every move reports the old and the
// new position through OnReorder.

#include <QListWidget>
#include <QLabel>
#include <QPointer>

#include <functional>


class TvxListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TvxListBox(QWidget* parent = nullptr);
    ~TvxListBox() override;

    QColor ColorOnFocus() const { return FColorOnFocus; }
    void SetColorOnFocus(const QColor& color) { FColorOnFocus = color; }
    bool DragDropReorder() const { return FDragDropReorder; }
    void SetDragDropReorder(bool value) { FDragDropReorder = value; }
    bool HintForLongStrings() const { return FHintForLongStrings; }
    void SetHintForLongStrings(bool value);
    bool AlwaysShowHint() const { return FAlwaysShowHint; }
    void SetAlwaysShowHint(bool value) { FAlwaysShowHint = value; }

    std::function<void(int fromPos, int toPos)> OnReorder;
    std::function<void()> OnMouseLeave;
    std::function<void(int index, QString& hintText)> OnGetHintText;

    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }

    // The current item changes place with the one above / below it.
    void MoveUp();
    void MoveDown();

    // The hint window over a long item (nullptr until first shown) and the
    // item it shows; the item under a drag's drop mark (-1: none).
    QLabel* HintWindow() const { return FHint; }
    int HintedIndex() const { return FHintIndex; }
    int DropMarkIndex() const { return FDropIndex; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FColorOnFocus;
    QColor FColorBeforeFocus;
    bool FDragDropReorder = false;
    bool FHintForLongStrings = false;
    bool FAlwaysShowHint = false;
    QPointer<QLabel> FHint;
    int FHintIndex = -1;
    int FDropIndex = -1;
    int FPressedIndex = -1;
    QPoint FPressPos;
    bool FDragging = false;

    void MoveItem(int from, int to);
    void ShowHintFor(int index);
    void HideHint();
    void SetDropMark(int index);
    void DragOver(const QPoint& pos);
    void DropAt(const QPoint& pos);
    int RowAt(const QPoint& pos) const;
};
