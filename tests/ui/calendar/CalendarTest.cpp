#include "ui/calendar/Calendar.h"

#include "engine/base/Timers.h"
#include "platform/values/DateUtils.h"
#include "tests/support/MouseMoves.h"
#include "tests/ui/validators/ValidatorTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TDateTime D(int year, int month, int day)
{
    return EncodeDate(year, month, day);
}

// Pixels of a colour family inside a rectangle of a grabbed picture.
enum class TShade { Red, Navy, Silver };

bool IsShade(QColor c, TShade shade)
{
    switch (shade) {
    case TShade::Red:
        return c.red() > 170 && c.green() < 110 && c.blue() < 110;
    case TShade::Navy:
        return c.red() < 80 && c.green() < 80 && c.blue() > 90;
    case TShade::Silver:
        return c.red() > 140 && c.red() < 215 && std::abs(c.red() - c.green()) < 12 && std::abs(c.red() - c.blue()) < 12;
    }
    return false;
}

int CountShade(const QImage& image, const QRect& area, TShade shade)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && IsShade(image.pixelColor(x, y), shade))
                ++count;
    return count;
}

class CalendarTest : public testing::Test
{
protected:
    FormatSettingsScope locale{lm::test::EditLocale()};
    FixedNowScope now{lm::test::PinnedNow()};   // 15 March 2024

    void SetUp() override
    {
        calendar = std::make_unique<TvxCalendar>();
        calendar->SetFirstDayOfWeek(dwMonday);
        calendar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar.get()));
        calendar->activateWindow();
        calendar->setFocus();
    }

    QImage Grab() { return calendar->grab().toImage(); }
    // The grid cell of a day of the shown month.
    QRect CellOf(int day) { return calendar->CellRect(calendar->Offset() + day - 1); }
    void Click(const QPoint& at) { QTest::mouseClick(calendar.get(), Qt::LeftButton, {}, at); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(calendar.get(), key, modifiers); }

    std::unique_ptr<TvxCalendar> calendar;
};

TEST_F(CalendarTest, SizesFollowCellsAndOptions)
{
    EXPECT_EQ(calendar->size(), QSize(206, 226));
    calendar->SetShowOptions(kDefaultShowOptions | soWeekNumbers);
    EXPECT_EQ(calendar->size(), QSize(234, 226));
    calendar->SetShowOptions(soHolidays);
    EXPECT_EQ(calendar->size(), QSize(206, 7 * 22 + 6));
    calendar->SetCellWidth(30);
    EXPECT_EQ(calendar->width(), 7 * 30 + 10);
    calendar->resize(500, 500);
    EXPECT_EQ(calendar->width(), 7 * 30 + 10) << "the size is kept on every resize";

    TvxMonths months;
    EXPECT_EQ(months.size(), QSize(153, 14 * 22));
    months.SetShowTitle(false);
    EXPECT_EQ(months.height(), 12 * 22);
    EXPECT_FALSE(months.RightButton()->isVisibleTo(&months));
}

TEST_F(CalendarTest, TheGridStartsOnTheFirstDayOfWeekWithTrailingDays)
{
    calendar->SetDate(D(2024, 4, 10));   // 1 April 2024 is a Monday
    EXPECT_EQ(calendar->Offset(), 7) << "a month starting in the first column starts in the second row";
    EXPECT_EQ(calendar->DateAtPos(CellOf(1).center().x(), calendar->CellRect(0).center().y()), D(2024, 3, 25));
    EXPECT_EQ(calendar->DateAtPos(calendar->CellRect(41).center().x(), calendar->CellRect(41).center().y()),
              D(2024, 5, 5));

    calendar->SetFirstDayOfWeek(dwSunday);
    calendar->SetDate(D(2024, 3, 10));   // 1 March 2024 is a Friday
    EXPECT_EQ(calendar->Offset(), 5);
    EXPECT_EQ(calendar->DateAtPos(calendar->CellRect(0).center().x(), calendar->CellRect(0).center().y()),
              D(2024, 2, 25));
    EXPECT_EQ(calendar->DateAtPos(2, 150), 0) << "left of the grid";
    EXPECT_EQ(calendar->DateAtPos(100, 10), 0) << "the title";
}

TEST_F(CalendarTest, KeysMoveDaysWeeksMonthsAndYears)
{
    calendar->SetDate(D(2024, 1, 31));
    int selects = 0;
    std::vector<std::pair<TDateTime, TDateTime>> changes;
    calendar->OnDateSelect = [&] { ++selects; };
    calendar->OnDateChange = [&](TDateTime from, TDateTime to) { changes.push_back({from, to}); };
    struct TStep
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        TDateTime Expect;
    } steps[] = {
        {Qt::Key_Right, {}, D(2024, 2, 1)},
        {Qt::Key_Left, {}, D(2024, 1, 31)},
        {Qt::Key_Down, {}, D(2024, 2, 7)},
        {Qt::Key_Up, {}, D(2024, 1, 31)},
        {Qt::Key_PageUp, {}, D(2024, 2, 29)},   // IncMonth keeps the day within the month
        {Qt::Key_PageUp, Qt::ControlModifier, D(2025, 2, 28)},   // no 29 February in 2025
        {Qt::Key_PageDown, Qt::ControlModifier, D(2024, 2, 28)},
        {Qt::Key_PageDown, {}, D(2024, 1, 28)},
        {Qt::Key_Space, {}, D(2024, 3, 15)},
    };
    for (const TStep& step : steps) {
        Key(step.Key, step.Modifiers);
        EXPECT_EQ(calendar->Date(), step.Expect) << step.Key;
    }
    EXPECT_EQ(changes.size(), std::size(steps));
    EXPECT_EQ(changes.front(), std::make_pair(D(2024, 1, 31), D(2024, 2, 1)));
    Key(Qt::Key_Return);
    EXPECT_EQ(selects, 1);
}

TEST_F(CalendarTest, YearStepsFrom29FebruaryLandOn28)
{
    calendar->SetDate(D(2024, 2, 29));
    calendar->NextYear();
    EXPECT_EQ(calendar->Date(), D(2025, 2, 28));
    calendar->SetDate(D(2024, 2, 29));
    calendar->PrevYear();
    EXPECT_EQ(calendar->Date(), D(2023, 2, 28));

    // The year up-down opens on a click on the year and steps the same way.
    calendar->SetDate(D(2024, 2, 29));
    Click(calendar->YearRect().center());
    ASSERT_TRUE(calendar->YearUpDown()->isVisible());
    calendar->YearUpDown()->stepBy(1);
    EXPECT_EQ(calendar->Date(), D(2025, 2, 28));
    Key(Qt::Key_Right);
    EXPECT_FALSE(calendar->YearUpDown()->isVisible()) << "every key hides it";
}

TEST_F(CalendarTest, MonthMenuKeepsTheDayWithinTheMonth)
{
    calendar->SetDate(D(2024, 5, 31));
    Click(calendar->MonthNameRect().center());
    EXPECT_TRUE(calendar->MonthMenu()->isVisible());
    calendar->MonthMenu()->actions().at(5)->trigger();   // June
    calendar->MonthMenu()->hide();
    EXPECT_EQ(calendar->Date(), D(2024, 6, 30));
}

TEST_F(CalendarTest, FixedMonthAndLimitsRefuseDates)
{
    calendar->SetDate(D(2024, 3, 15));
    calendar->SetCanChangeMonthYear(false);
    EXPECT_FALSE(calendar->RightButton()->isVisibleTo(calendar.get()));
    Key(Qt::Key_PageUp);
    EXPECT_EQ(calendar->Date(), D(2024, 3, 15));
    int selects = 0;
    calendar->OnDateSelect = [&] { ++selects; };
    const QRect trailing = calendar->CellRect(41);   // a day of April
    Click(trailing.center());
    EXPECT_EQ(calendar->Date(), D(2024, 3, 15));
    EXPECT_EQ(selects, 0) << "a refused day is not chosen";
    Click(CellOf(20).center());
    EXPECT_EQ(calendar->Date(), D(2024, 3, 20));
    EXPECT_EQ(selects, 1);

    calendar->SetCanChangeMonthYear(true);
    calendar->SetMaxDate(D(2024, 3, 15));
    calendar->SetDate(D(2024, 3, 15));
    Key(Qt::Key_Right);
    EXPECT_EQ(calendar->Date(), D(2024, 3, 15));
    calendar->SetMinDate(D(2024, 3, 10));
    calendar->OnCanChangeDate = [](TDateTime to, bool& can) { can = DayOfWeek(to) != 1; };   // no Sundays
    Key(Qt::Key_Left);
    EXPECT_EQ(calendar->Date(), D(2024, 3, 14));
    calendar->SetDate(D(2024, 3, 11));
    Key(Qt::Key_Left);
    EXPECT_EQ(calendar->Date(), D(2024, 3, 11)) << "10 March 2024 is a Sunday";
}

TEST_F(CalendarTest, BlockSelectionWithShiftArrowsAndByDragging)
{
    calendar->SetSelectType(stBlockSelect);
    calendar->SetDate(D(2024, 3, 10));
    int blocks = 0;
    calendar->OnBlockSelect = [&] { ++blocks; };
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(calendar->BlockStart(), D(2024, 3, 10));
    EXPECT_EQ(calendar->BlockEnd(), D(2024, 3, 13));
    EXPECT_EQ(calendar->Date(), D(2024, 3, 13));
    Key(Qt::Key_Return);
    EXPECT_EQ(blocks, 1);
    const QImage block = Grab();
    for (int day : {10, 11, 12, 13})
        EXPECT_GT(CountShade(block, CellOf(day), TShade::Navy), 40) << day;
    EXPECT_EQ(CountShade(block, CellOf(14), TShade::Navy), 0);

    Key(Qt::Key_Right);
    EXPECT_EQ(calendar->BlockStart(), D(2024, 3, 14)) << "a plain arrow starts the block anew";
    EXPECT_EQ(calendar->BlockEnd(), D(2024, 3, 14));

    QTest::mousePress(calendar.get(), Qt::LeftButton, {}, CellOf(5).center());
    EXPECT_TRUE(calendar->Selecting());
    QTest::mouseMove(calendar.get(), CellOf(8).center());
    QTest::mouseRelease(calendar.get(), Qt::LeftButton, {}, CellOf(8).center());
    EXPECT_EQ(calendar->BlockStart(), D(2024, 3, 5));
    EXPECT_EQ(calendar->BlockEnd(), D(2024, 3, 8));
    EXPECT_EQ(blocks, 2);
}

TEST_F(CalendarTest, TitleButtonsRepeatWhileHeld)
{
    TManualClock clock;
    calendar->SetDate(D(2024, 1, 15));
    TCalendarButton* next = calendar->RightButton();
    EXPECT_EQ(next->geometry(), calendar->GetNextButtonRect());
    EXPECT_EQ(calendar->GetPrevButtonRect(), calendar->GetNextButtonRect().translated(-25, 0));
    QTest::mousePress(next, Qt::LeftButton);
    clock.Advance(499);
    EXPECT_EQ(calendar->Month(), 1);
    clock.Advance(1);
    EXPECT_EQ(calendar->Month(), 2) << "the first repeat after 500 ms";
    clock.Advance(200);
    EXPECT_EQ(calendar->Month(), 3) << "then every 200 ms";
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_EQ(calendar->Month(), 4) << "the release is the click";
    clock.Advance(1000);
    EXPECT_EQ(calendar->Month(), 4);
    QTest::mouseClick(calendar->LeftButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->Month(), 3);
}

TEST_F(CalendarTest, TodayAreaGoesToToday)
{
    calendar->SetDate(D(2023, 7, 1));
    Click(calendar->TodayRect().center());
    EXPECT_EQ(calendar->Date(), D(2024, 3, 15));
}

TEST_F(CalendarTest, PaintingShowsHolidaysTrailingDaysTodayAndSelection)
{
    calendar->Holidays().Add(25, 12, "Christmas");
    for (int year : {2023, 2030}) {
        calendar->SetDate(D(year, 12, 1));
        const QImage image = Grab();
        EXPECT_GT(CountShade(image, CellOf(25), TShade::Red), 3) << year;
        EXPECT_EQ(CountShade(image, CellOf(26), TShade::Red), 0) << year;
    }
    calendar->Holidays().Clear();
    GlobalHolidays().Add(26, 12);
    calendar->SetDate(D(2030, 12, 1));
    EXPECT_GT(CountShade(Grab(), CellOf(26), TShade::Red), 3) << "the process-wide holidays count too";
    ASSERT_NE(calendar->FindHoliday(D(1999, 12, 26)), nullptr);
    GlobalHolidays().Clear();

    // March 2024 (today the 15th), Monday first: the 1st is a Friday.
    calendar->SetDate(D(2024, 3, 5));
    QImage image = Grab();
    EXPECT_GT(CountShade(image, calendar->CellRect(0), TShade::Silver), 3) << "trailing days are silver";
    EXPECT_GT(CountShade(image, CellOf(15), TShade::Red), 30) << "today's circle";
    EXPECT_GT(CountShade(image, CellOf(17), TShade::Red), 3) << "a Sunday is red";
    EXPECT_GT(CountShade(image, CellOf(5), TShade::Navy), 120) << "the selected day";
    const QRect corner(CellOf(5).topLeft() + QPoint(2, 2), QSize(3, 3));
    EXPECT_EQ(CountShade(image, corner, TShade::Navy), 0) << "an ellipse leaves the corners";
    calendar->SetSelectedShape(ssRectangle);
    EXPECT_GT(CountShade(Grab(), corner, TShade::Navy), 4) << "a rectangle fills them";

    calendar->SetDate(D(2024, 4, 5));
    EXPECT_EQ(CountShade(Grab(), CellOf(15), TShade::Red), 0) << "no circle in other months";

    calendar->SetShowOptions(kDefaultShowOptions | soWeekNumbers);
    calendar->SetDate(D(2024, 1, 10));
    image = Grab();
    const int gridTop = 3 * calendar->CellHeight();
    EXPECT_GT(CountShade(image, QRect(2, gridTop, calendar->CellWidth() - 4, calendar->CellHeight()), TShade::Navy), 3)
        << "week numbers in the first column";
    const QRect titleBand(0, 0, calendar->width(), 2 * calendar->CellHeight());
    EXPECT_GT(CountShade(Grab(), titleBand, TShade::Navy), 4000) << "the title band";
    calendar->SetShowOptions(soHolidays | soSundays);
    EXPECT_LT(CountShade(Grab(), titleBand, TShade::Navy), 1000) << "no title: day names and days only";
}

// ---- the month picker ---------------------------------------------------------------------------

class MonthsTest : public testing::Test
{
protected:
    FormatSettingsScope locale{lm::test::EditLocale()};
    FixedNowScope now{lm::test::PinnedNow()};
};

TEST_F(MonthsTest, KeysClicksAndTitleButtonsMoveMonthsAndYears)
{
    TvxMonths months;
    months.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&months));
    months.SetDate(D(2024, 5, 20));
    EXPECT_EQ(months.Date(), D(2024, 5, 1));
    int selected = 0;
    months.OnSelectMonth = [&] { ++selected; };
    QTest::keyClick(&months, Qt::Key_Down);
    EXPECT_EQ(months.Date(), D(2024, 6, 1));
    QTest::keyClick(&months, Qt::Key_Up);
    QTest::keyClick(&months, Qt::Key_Up);
    EXPECT_EQ(months.Date(), D(2024, 4, 1));
    QTest::keyClick(&months, Qt::Key_PageUp);
    EXPECT_EQ(months.Date(), D(2025, 4, 1)) << "Page Up: the next year";
    QTest::keyClick(&months, Qt::Key_PageDown);
    QTest::keyClick(&months, Qt::Key_PageDown);
    EXPECT_EQ(months.Date(), D(2023, 4, 1));
    QTest::mouseClick(months.RightButton(), Qt::LeftButton);
    EXPECT_EQ(months.Date(), D(2024, 4, 1)) << "the right button: the next year";
    QTest::mouseClick(months.LeftButton(), Qt::LeftButton);
    EXPECT_EQ(months.Date(), D(2023, 4, 1));
    QTest::keyClick(&months, Qt::Key_Space);
    EXPECT_EQ(months.Date(), D(2024, 3, 1));
    QTest::keyClick(&months, Qt::Key_Return);
    EXPECT_EQ(selected, 1);
    QTest::mouseClick(&months, Qt::LeftButton, {}, months.MonthRect(11).center());
    EXPECT_EQ(months.Date(), D(2024, 11, 1));
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(months.DateAtPos(2, months.MonthRect(3).center().y()), 0);
    EXPECT_EQ(months.DateAtPos(50, 5), 0) << "the title";

    months.SetMinDate(D(2024, 6, 1));
    QTest::keyClick(&months, Qt::Key_Space);
    EXPECT_EQ(months.Date(), D(2024, 11, 1)) << "a refused month leaves the date";
}

TEST_F(MonthsTest, PaintingMarksTheShownAndTheCurrentMonth)
{
    TvxMonths months;
    months.SetSelectedShape(ssRectangle);
    months.resize(206, months.height());
    months.SetDate(D(2024, 7, 1));
    months.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&months));
    const QImage image = months.grab().toImage();
    EXPECT_GT(CountShade(image, months.MonthRect(7), TShade::Navy), 1000) << "the shown month is filled";
    EXPECT_GT(CountShade(image, months.MonthRect(3).adjusted(-2, -2, 2, 2), TShade::Red), 100) << "this month";
    EXPECT_EQ(CountShade(image, months.MonthRect(5), TShade::Navy), 0);

    months.SetDate(D(2023, 7, 1));
    EXPECT_EQ(CountShade(months.grab().toImage(), months.MonthRect(3).adjusted(-2, -2, 2, 2), TShade::Red), 0)
        << "no mark in another year";
}

} // namespace
