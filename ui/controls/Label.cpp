/*
 * Draws a QLabel with up to two border lines per side and lets the user drag across the caption to
 * select part of it. UpdateTextArea turns Border and BorderWidth into contents margins, which
 * sizeHint and TextLeft then account for. A left press starts a selection. Moves and the release
 * turn pixel positions into a character range in SelectBetween. paintEvent paints that range over
 * the text QLabel has already drawn. A release inside the label emits clicked and focuses
 * FocusControl, and a right click opens the shared TvxLabelMenu pointed at this label.
 */
#include "ui/controls/Label.h"

#include "engine/base/ExceptionBoundary.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

TvxLabel::TvxLabel(QWidget* parent) : QLabel(parent)
{
    Init();
}

TvxLabel::TvxLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    Init();
}

void TvxLabel::Init()
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    UpdateTextArea();
}

void TvxLabel::SetCaption(const QString& value)
{
    setText(value);
    // A new caption makes the old character positions meaningless, so the selection is dropped;
    // paintEvent draws no selection while FSelectedText is empty.
    FSelectedText.clear();
    ApplyAutoSize();
}

void TvxLabel::SetBorder(TLabelBorder value)
{
    if (StoreIfChanged(FBorder, value))
        UpdateTextArea();
}

void TvxLabel::SetBorderWidth(int value)
{
    // Negative widths are stored as 0.
    if (StoreIfChanged(FBorderWidth, std::max(0, value)))
        UpdateTextArea();
}

void TvxLabel::SetBevelInner(TBevelCut value)
{
    if (StoreIfChanged(FBevelInner, value))
        update();
}

void TvxLabel::SetBevelOuter(TBevelCut value)
{
    if (StoreIfChanged(FBevelOuter, value))
        update();
}

void TvxLabel::SetColor(TColor value)
{
    if (StoreIfChanged(FColor, value))
        update();
}

void TvxLabel::SetLayout(TTextLayout value)
{
    if (!StoreIfChanged(FLayout, value))
        return;
    // Only the vertical bits are replaced and the horizontal alignment stays: tlCenter on a
    // left-aligned label gives AlignLeft | AlignVCenter.
    const Qt::Alignment vertical = value == tlCenter ? Qt::AlignVCenter : value == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    setAlignment((alignment() & Qt::AlignHorizontal_Mask) | vertical);
}

void TvxLabel::SetAutoSize(bool value)
{
    if (StoreIfChanged(FAutoSize, value))
        ApplyAutoSize();
}

void TvxLabel::SetCanSelectText(bool value)
{
    FCanSelectText = value;
    if (!value)
        FSelectedText.clear();
    update();
}

void TvxLabel::UpdateTextArea()
{
    // Each bordered side gives 2 pixels, then BorderWidth goes off every side.
    setContentsMargins((FBorder & lbLeft) ? 2 : 0, (FBorder & lbTop) ? 2 : 0, (FBorder & lbRight) ? 2 : 0,
                       (FBorder & lbBottom) ? 2 : 0);
    setMargin(FBorderWidth);
    // The margins changed, so the autosized size and the painting follow at once.
    ApplyAutoSize();
    update();
}

QSize TvxLabel::sizeHint() const
{
    // Example: text 50x14 with Border lbLeft | lbTop and BorderWidth 3 gives 50 + 4 + 6 = 60 wide
    // and 14 + 4 + 6 = 24 high; either side of a pair adds the full 4.
    const QSize text = fontMetrics().size(wordWrap() ? Qt::TextWordWrap : 0, this->text());
    const int width = text.width() + ((FBorder & (lbLeft | lbRight)) ? 4 : 0) + 2 * FBorderWidth;
    const int height = text.height() + ((FBorder & (lbTop | lbBottom)) ? 4 : 0) + 2 * FBorderWidth;
    return QSize(width, height);
}

void TvxLabel::ApplyAutoSize()
{
    if (FAutoSize)
        resize(sizeHint());
}

int TvxLabel::TextLeft() const
{
    // Where the text starts in widget pixels: with a left border and BorderWidth 3, contentsRect
    // starts at 2, so the text starts at 5. FSelLeft and FSelRight are measured from here.
    return contentsRect().left() + FBorderWidth;
}

void TvxLabel::SelectBetween(int startX, int endX)
{
    // A click without movement leaves the selection as the press left it, which is cleared.
    if (startX == endX)
        return;
    const int x1 = std::min(startX, endX) - TextLeft();
    const int x2 = std::max(startX, endX) - TextLeft();
    const QString caption = text();
    const QFontMetrics metrics = fontMetrics();
    // The selection starts after the longest prefix that ends at or before
    // X1 and ends with the first prefix that reaches beyond X2.
    int first = 0;
    FSelLeft = 0;
    // Example with 10-pixel characters in "abc", x1 15 and x2 22: this loop stops at n 2 (20 > 15)
    // with first 1 and FSelLeft 10; the next loop finds 30 > 22 at n 3, so FSelRight is 30 and
    // "bc" is selected.
    for (int n = 1; n <= caption.size(); ++n) {
        const int width = metrics.horizontalAdvance(caption.left(n));
        if (width > x1)
            break;
        first = n;
        FSelLeft = width;
    }
    int last = -1;
    for (int n = first + 1; n <= caption.size(); ++n) {
        const int width = metrics.horizontalAdvance(caption.left(n));
        if (width > x2) {
            last = n;
            FSelRight = width;
            break;
        }
    }
    // A drag beyond the end of the caption finds no end: nothing selected.
    FSelectedText = last < 0 ? QString() : caption.mid(first, last - first);
    update();
}

void TvxLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // The base handler runs first in every case; only a left press starts a selection.
    if (!FCanSelectText || event->button() != Qt::LeftButton)
        return;
    FStartX = int(event->position().x());
    FSelecting = true;
    FSelectedText.clear();
    update();
}

void TvxLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    // Moves count only while the left button alone is held, so a drag with another button also
    // down leaves the selection as it is.
    if (!FCanSelectText || !FSelecting || event->buttons() != Qt::LeftButton)
        return;
    FEndX = int(event->position().x());
    SelectBetween(FStartX, FEndX);
}

void TvxLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (FCanSelectText && FSelecting) {
        FSelecting = false;
        FEndX = int(event->position().x());
        SelectBetween(FStartX, FEndX);
    }
    // The selection is finished before this check, so a drag that ends outside keeps its text but
    // emits no clicked and moves no focus.
    if (!rect().contains(event->position().toPoint()))
        return;
    Guarded([this] { Q_EMIT clicked(); });
    if (FFocusControl)
        FFocusControl->setFocus(Qt::MouseFocusReason);
}

void TvxLabel::contextMenuEvent(QContextMenuEvent* event)
{
    // A label given another menu policy keeps QLabel's handling; only the default policy opens the
    // shared copy menu.
    if (contextMenuPolicy() != Qt::DefaultContextMenu) {
        QLabel::contextMenuEvent(event);
        return;
    }
    TvxLabelMenu& menu = TvxLabelMenu::Shared();
    // The menu holds this label only through a QPointer, so a label freed while the menu is open
    // leaves the copy action doing nothing.
    menu.SetLabel(this);
    menu.popup(event->globalPos());
    event->accept();
}

QColor TvxLabel::BorderLineColor(TBevelCut bevel, bool leftOrTop) const
{
    // Lowered puts the shadow on left and top and the highlight on right and bottom, raised swaps
    // them, and any other cut draws in the label's own Color.
    if (bevel == bvLowered)
        return ColorToQColor(leftOrTop ? clBtnShadow : clBtnHighlight);
    if (bevel == bvRaised)
        return ColorToQColor(leftOrTop ? clBtnHighlight : clBtnShadow);
    return ColorToQColor(FColor);
}

void TvxLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter p(this);
    // QLabel has already drawn the whole caption; the selected part is painted over it, white on
    // the highlight colour.
    if (FCanSelectText && !FSelectedText.isEmpty()) {
        const int textHeight = fontMetrics().size(0, text()).height();
        // The selection follows the text's vertical layout: with tlCenter, a 30-pixel label and
        // 14-pixel text put it 8 pixels down.
        const int dy = FLayout == tlCenter ? (height() - textHeight) / 2 : FLayout == tlBottom ? height() - textHeight : 0;
        const QRect selection(TextLeft() + FSelLeft, dy, FSelRight - FSelLeft, height());
        p.fillRect(selection, ColorToQColor(clHighlight));
        p.setPen(Qt::white);
        p.drawText(selection, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), FSelectedText);
    }
    const int w = width(), h = height();
    // Two lines per bordered side: the outer one from BevelOuter, the one
    // inside it from BevelInner.
    auto line = [&](TBevelCut bevel, bool leftOrTop, QLine l) {
        p.setPen(BorderLineColor(bevel, leftOrTop));
        p.drawLine(l);
    };
    // Borders are drawn last, so they lie over both text and selection; the outer line sits on the
    // widget edge and the inner one a pixel inside it.
    if (FBorder & lbLeft) {
        line(FBevelOuter, true, QLine(0, 0, 0, h - 1));
        line(FBevelInner, true, QLine(1, 0, 1, h - 1));
    }
    if (FBorder & lbTop) {
        line(FBevelOuter, true, QLine(0, 0, w - 1, 0));
        line(FBevelInner, true, QLine(0, 1, w - 1, 1));
    }
    if (FBorder & lbRight) {
        line(FBevelOuter, false, QLine(w - 1, 0, w - 1, h - 1));
        line(FBevelInner, false, QLine(w - 2, 0, w - 2, h - 1));
    }
    if (FBorder & lbBottom) {
        line(FBevelOuter, false, QLine(0, h - 1, w - 1, h - 1));
        line(FBevelInner, false, QLine(0, h - 2, w - 1, h - 2));
    }
}

// ---- TvxLabelMenu ------------------------------------------------------------------------------

TvxLabelMenu::TvxLabelMenu(QWidget* parent) : QMenu(parent)
{
    FCopy = addAction(QStringLiteral("Kopiraj"));
    FCopy->setData(1);
    connect(FCopy, &QAction::triggered, this, GuardedSlot([this] {
                // No label set, or the label has been freed: nothing is copied.
                if (!FLabel)
                    return;
                const QString text = FLabel->SelectedText().isEmpty() ? FLabel->Caption() : FLabel->SelectedText();
                QGuiApplication::clipboard()->setText(text);
            }));
}

TvxLabelMenu& TvxLabelMenu::Shared()
{
    // Freed with the application: a menu must not outlive it.
    static QPointer<TvxLabelMenu> shared;
    // The QPointer turns null once the menu is freed, so a call after that makes a new one.
    if (!shared) {
        shared = new TvxLabelMenu();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, shared.data(), &QObject::deleteLater);
    }
    return *shared;
}
