#include "ui/controls/Label.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QSize textSize(const TvxLabel& label)
{
    return label.fontMetrics().size(0, label.text());
}

TEST(TvxLabelTest, AutoSizeAddsFourPixelsForEachBorderedDirection)
{
    TvxLabel label("Customer number");
    const QSize text = textSize(label);
    EXPECT_EQ(label.size(), text);
    label.SetBorder(lbLeft | lbBottom);
    EXPECT_EQ(label.size(), text + QSize(4, 4));
    label.SetBorder(lbLeft | lbRight);
    EXPECT_EQ(label.size(), text + QSize(4, 0));
    label.SetBorder(lbTop);
    EXPECT_EQ(label.size(), text + QSize(0, 4));
    label.SetAutoSize(false);
    label.resize(300, 40);
    label.SetBorder(0);
    EXPECT_EQ(label.size(), QSize(300, 40));
}

TEST(TvxLabelTest, BordersDrawTwoLinesPerSideInTheirBevelColours)
{
    TvxLabel label("Total");
    label.SetAutoSize(false);
    label.resize(80, 30);
    label.SetBorder(lbLeft | lbTop | lbRight | lbBottom);
    label.show();
    const QImage image = label.grab().toImage();
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    // Outer lines from BevelOuter (lowered), inner ones from BevelInner
    // (raised): shadow then highlight at the left and top, the reverse at
    // the right and bottom.
    EXPECT_EQ(at(0, 15), ColorToQColor(clBtnShadow));
    EXPECT_EQ(at(1, 15), ColorToQColor(clBtnHighlight));
    EXPECT_EQ(at(40, 0), ColorToQColor(clBtnShadow));
    EXPECT_EQ(at(40, 1), ColorToQColor(clBtnHighlight));
    EXPECT_EQ(at(79, 15), ColorToQColor(clBtnHighlight));
    EXPECT_EQ(at(78, 15), ColorToQColor(clBtnShadow));
    EXPECT_EQ(at(40, 29), ColorToQColor(clBtnHighlight));
    EXPECT_EQ(at(40, 28), ColorToQColor(clBtnShadow));

    label.SetBevelOuter(bvNone);
    label.SetColor(clRed);
    EXPECT_EQ(QColor(label.grab().toImage().pixel(0, 15)), QColor(Qt::red));
}

TEST(TvxLabelTest, CopyTakesTheCaptionWithoutASelectionAndTheSelectionWithOne)
{
    TvxLabel label("Order 4711 shipped");
    label.SetCanSelectText(true);
    label.show();
    TvxLabelMenu& menu = TvxLabelMenu::Shared();

    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &open);
    EXPECT_EQ(menu.Label(), &label);
    EXPECT_EQ(menu.CopyAction()->text(), "Kopiraj");
    menu.CopyAction()->trigger();
    menu.hide();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Order 4711 shipped");

    // Drag from inside "O|rder" to inside "4711": the selection runs from
    // after the last whole character before the start to the first
    // character that reaches past the end.
    const QFontMetrics m = label.fontMetrics();
    const int start = m.horizontalAdvance("O") + 1;
    const int end = m.horizontalAdvance("Order 47") + 1;
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(start, 5));
    QTest::mouseMove(&label, QPoint(end, 5));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(end, 5));
    EXPECT_EQ(label.SelectedText(), "rder 471");
    EXPECT_EQ(label.SelectionLeft(), m.horizontalAdvance("O"));
    EXPECT_EQ(label.SelectionRight(), m.horizontalAdvance("Order 471"));
    menu.CopyAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "rder 471");

    // The selection is drawn in white on the highlight colour.
    const QImage image = label.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(m.horizontalAdvance("Order") + 1, 1)), ColorToQColor(clHighlight));

    // A drag that ends beyond the caption selects nothing.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(start, 5));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() + 50, 5));
    EXPECT_EQ(label.SelectedText(), QString());
}

TEST(TvxLabelTest, ClickFocusesItsControl)
{
    QWidget form;
    auto* label = new TvxLabel("&Name:", &form);
    auto* edit = new QLineEdit(&form);
    edit->move(0, 30);
    auto* other = new QLineEdit(&form);
    other->move(0, 60);
    label->SetFocusControl(edit);
    form.show();
    other->setFocus();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(edit->hasFocus());
}

} // namespace
