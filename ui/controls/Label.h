#pragma once
// TvxLabel: a label with optional two-line borders on any side, an inner
// margin, and text the user can select with the mouse and copy through its
// popup menu ("Kopiraj" copies the selected part, or the whole caption when
// nothing is selected).

#include "platform/classes/Alignment.h"
#include "platform/graphics/Graphics.h"
#include "ui/controls/Panel.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>

enum TLabelBorderSide : unsigned { lbLeft = 1, lbTop = 2, lbRight = 4, lbBottom = 8 };
using TLabelBorder = unsigned;   // a set of TLabelBorderSide

class TvxLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TvxLabel(QWidget* parent = nullptr);
    explicit TvxLabel(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value);
    TLabelBorder Border() const { return FBorder; }
    void SetBorder(TLabelBorder value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    // The label's own colour: the border lines of a bevel that is neither
    // raised nor lowered take it.
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    // With AutoSize (the default) the label takes the size of its text, plus
    // 4 in width with a left or right border and 4 in height with a top or
    // bottom border.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool CanSelectText() const { return FCanSelectText; }
    void SetCanSelectText(bool value);
    const QString& SelectedText() const { return FSelectedText; }
    // The control that takes the focus when the label is clicked.
    QWidget* FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget* control) { FFocusControl = control; }

    // The selection's ends in pixels from the start of the text.
    int SelectionLeft() const { return FSelLeft; }
    int SelectionRight() const { return FSelRight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TLabelBorder FBorder = 0;
    int FBorderWidth = 0;
    TBevelCut FBevelInner = bvRaised;
    TBevelCut FBevelOuter = bvLowered;
    TColor FColor = clBtnFace;
    TTextLayout FLayout = tlTop;
    bool FAutoSize = true;
    bool FCanSelectText = false;
    QString FSelectedText;
    QPointer<QWidget> FFocusControl;
    int FStartX = 0;
    int FEndX = 0;
    int FSelLeft = 0;
    int FSelRight = 0;
    bool FSelecting = false;

    void Init();
    void UpdateTextArea();
    void ApplyAutoSize();
    int TextLeft() const;
    void SelectBetween(int startX, int endX);
    QColor BorderLineColor(TBevelCut bevel, bool leftOrTop) const;
};

// The popup menu every label without a menu of its own shares: one item,
// "Kopiraj", that copies the text of the label it was opened on.
class TvxLabelMenu : public QMenu
{
    Q_OBJECT

public:
    explicit TvxLabelMenu(QWidget* parent = nullptr);

    TvxLabel* Label() const { return FLabel; }
    void SetLabel(TvxLabel* label) { FLabel = label; }
    QAction* CopyAction() const { return FCopy; }

    // The process's shared menu (created on first use).
    static TvxLabelMenu& Shared();

private:
    QPointer<TvxLabel> FLabel;
    QAction* FCopy;
};
