#include "ui/controls/DropDownForm3.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with a focused line edit (the popup's owner) and a button
// beside it; a popup holding one button of its own under the edit.
class DropDownFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 300, 200);
        edit = new QLineEdit(window.get());
        edit->setGeometry(10, 10, 150, 20);
        below = new QPushButton("Below", window.get());
        below->setGeometry(10, 40, 150, 60);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
    }

    void TearDown() override
    {
        CloseDropDownForm();
        Flush();
    }

    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    TDropDownForm3* OpenPopup()
    {
        TDropDownForm3* host = CreateDropDownForm();
        inside = new QPushButton("Inside", host->Client());
        inside->setGeometry(0, 0, 80, 30);
        host->SetOwnerEdit(edit);
        host->move(edit->mapToGlobal(QPoint(0, edit->height())));
        ShowDropDownForm();
        return host;
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* edit = nullptr;
    QPushButton* below = nullptr;
    QPushButton* inside = nullptr;
};

TEST_F(DropDownFormTest, OneHostAtATimeAndItTakesTheSizeOfItsPickerInsideItsBorder)
{
    EXPECT_FALSE(IsDropDownFormOpen());
    QPointer<TDropDownForm3> first = OpenPopup();
    EXPECT_TRUE(IsDropDownFormOpen());
    EXPECT_EQ(DropDownForm(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(82, 32));
    EXPECT_EQ(inside->mapTo(first, QPoint(0, 0)), QPoint(1, 1));
    EXPECT_EQ(first->pos(), edit->mapToGlobal(QPoint(0, 20)));
    EXPECT_EQ(QApplication::focusWidget(), edit) << "showing the popup takes no focus";

    QPointer<TDropDownForm3> second = CreateDropDownForm();
    EXPECT_FALSE(first->isVisible());
    Flush();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(DropDownForm(), second);
    CloseDropDownForm();
    EXPECT_FALSE(IsDropDownFormOpen());
    Flush();
    EXPECT_TRUE(second.isNull());
}

TEST_F(DropDownFormTest, ClickInsideGoesToTheHandlerWhichDecidesClosingAndDelivery)
{
    TDropDownForm3* host = OpenPopup();
    QSignalSpy clicked(inside, &QPushButton::clicked);
    QPoint seen;
    int calls = 0;
    host->OnMouseMessage = [&](TDropDownForm3& sender, TDropDownMessage& m, bool& closeIt, bool& handled) {
        ++calls;
        EXPECT_EQ(&sender, host);
        EXPECT_EQ(m.Button, Qt::LeftButton);
        seen = m.PosIn(host->Client());
        closeIt = false;
    };
    QTest::mouseClick(inside, Qt::LeftButton, {}, QPoint(7, 9));
    EXPECT_EQ(calls, 1) << "the press reaches the handler once, however far it travels";
    EXPECT_EQ(seen, QPoint(7, 9));
    EXPECT_EQ(clicked.count(), 0) << "handled clicks are kept from the widget";
    EXPECT_TRUE(IsDropDownFormOpen());

    // A handler that lets the click through: the button under it works.
    host->OnMouseMessage = [&](TDropDownForm3&, TDropDownMessage&, bool& closeIt, bool& handled) {
        closeIt = false;
        handled = false;
    };
    QTest::mouseClick(inside, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(IsDropDownFormOpen());

    // Without a handler a click inside closes the popup.
    host->OnMouseMessage = nullptr;
    QTest::mouseClick(inside, Qt::LeftButton);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(DropDownFormTest, ClickOutsideClosesAndNeverReachesTheControlUnderIt)
{
    OpenPopup();
    below->setFocusPolicy(Qt::StrongFocus);
    below->move(200, 40);   // beside the popup, not under it
    QSignalSpy clicked(below, &QPushButton::clicked);
    QTest::mouseClick(below, Qt::LeftButton);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), edit) << "the focus stays with the owner";

    // Once the popup is gone, clicks work again.
    QTest::mouseClick(below, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(DropDownFormTest, RightAndMiddleClicksAnywhereAreSwallowedAndThePopupStays)
{
    TDropDownForm3* host = OpenPopup();
    int calls = 0;
    host->OnMouseMessage = [&](TDropDownForm3&, TDropDownMessage&, bool&, bool&) { ++calls; };
    below->move(200, 40);
    QSignalSpy belowClicked(below, &QPushButton::pressed);
    QSignalSpy insidePressed(inside, &QPushButton::pressed);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(below, button);
        QTest::mouseClick(inside, button);
        QTest::mouseDClick(inside, button);
    }
    EXPECT_TRUE(IsDropDownFormOpen());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(belowClicked.count() + insidePressed.count(), 0);
}

TEST_F(DropDownFormTest, EscClosesOtherKeysGoToTheHandlerAndOnToTheEdit)
{
    TDropDownForm3* host = OpenPopup();
    QStringList keys;
    host->OnKeyMessage = [&](TDropDownForm3&, TDropDownMessage& m, bool& closeIt, bool& handled) {
        keys << m.Text;
        handled = m.Key == Qt::Key_X;
        closeIt = m.Key == Qt::Key_Return;
    };
    QTest::keyClicks(edit, "axb");
    EXPECT_EQ(keys, QStringList({"a", "x", "b"})) << "each key reaches the handler once";
    EXPECT_EQ(edit->text(), "ab") << "a handled key is kept from the edit";
    EXPECT_TRUE(IsDropDownFormOpen());

    QSignalSpy returned(edit, &QLineEdit::returnPressed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(IsDropDownFormOpen()) << "the key handler closes the popup";
    EXPECT_EQ(returned.count(), 1) << "an unhandled key still reaches the edit";

    OpenPopup();
    edit->setText("kept");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(edit->text(), "kept");
}

TEST_F(DropDownFormTest, DeactivationOwnerLossAndHiddenOwnerWindowCloseThePopup)
{
    OpenPopup();
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(IsDropDownFormOpen());

    OpenPopup();
    window->hide();
    EXPECT_FALSE(IsDropDownFormOpen());
    window->show();

    auto* owner = new QLineEdit(window.get());
    TDropDownForm3* host = CreateDropDownForm();
    host->SetOwnerEdit(owner);
    delete owner;
    EXPECT_FALSE(IsDropDownFormOpen());
}

TEST_F(DropDownFormTest, PopupReachingPastTheScreenBottomMovesUpByItsHeight)
{
    TDropDownForm3* host = CreateDropDownForm();
    auto* picker = new QWidget(host->Client());
    picker->resize(100, 150);
    host->SetOwnerEdit(edit);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    host->move(40, screen.bottom() - 50);
    ShowDropDownForm();
    EXPECT_EQ(host->height(), 152);
    EXPECT_EQ(host->pos(), QPoint(40, screen.bottom() - 50 - 152));

    host = CreateDropDownForm();
    (new QWidget(host->Client()))->resize(100, 150);
    host->move(40, 100);
    ShowDropDownForm();
    EXPECT_EQ(host->pos(), QPoint(40, 100)) << "a popup that fits stays where it was put";
}

TEST_F(DropDownFormTest, TheFilterGoesWithThePopupAndOtherFiltersStay)
{
    struct TCounter : QObject
    {
        int Presses = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            Presses += e->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    OpenPopup();
    CloseDropDownForm();
    QSignalSpy clicked(below, &QPushButton::clicked);
    QTest::mouseClick(below, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_GE(counter.Presses, 1);
    qApp->removeEventFilter(&counter);
}

} // namespace
