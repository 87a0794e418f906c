#pragma once
// Two self-painted pickers: TvxCalendar, a month sheet of days (title with
// month and year, day names, optional ISO week numbers, a footer showing
// today, holidays and weekends in their colours, one day or a block of days
// selected), and TvxMonths, the twelve months of one year. Both derive from
// TvxCustomCalendar: fonts, colours, the two title buttons with auto-repeat
// (500 ms, then 200 ms), date limits and the border.
//
//     TvxCalendar calendar(parent);
//     calendar.SetDate(EncodeDate(2024, 3, 15));
//     calendar.OnDateSelect = [&] { edit->setText(DateToStr(calendar.Date())); };
//
// Month and day names and the first day of the week come from the locale
// settings (FormatSettings); "today" is Date().

#include "engine/base/Timers.h"
#include "platform/graphics/Graphics.h"
#include "platform/values/Variant.h"

#include <QFont>
#include <QPointer>
#include <QSpinBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QPainter;

enum TSelectedShape { ssEllipse, ssRectangle };

// Members of TShowOptions (a set: bit n is the n-th member).
enum TShowOption : uint32_t {
    soHolidays = 1u << 0,
    soSundays = 1u << 1,
    soSaturdays = 1u << 2,
    soTitle = 1u << 3,
    soYear = 1u << 4,
    soWeekNumbers = 1u << 5,
    soToday = 1u << 6,
    soTodayCircle = 1u << 7,
};
using TShowOptions = uint32_t;
inline constexpr TShowOptions kDefaultShowOptions = 219;   // holidays, Sundays, title, year, today, today's circle

enum TSelectType { stDateSelect, stBlockSelect };
enum TDayOfWeek { dwMonday, dwTuesday, dwWednesday, dwThursday, dwFriday, dwSaturday, dwSunday };
enum TCalendarBorderStyle { cbsNone, cbsSingle };

// A holiday recurs every year on its day and month.
struct THoliday
{
    int Day = 1;     // 1..31
    int Month = 1;   // 1..12
    QString Name;
};

class THolidays
{
public:
    void Add(int day, int month, const QString& name = QString());
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const THoliday& Item(int index) const { return FItems.at(size_t(index)); }
    // The first holiday on that day and month, or nullptr.
    const THoliday* Find(int month, int day) const;

private:
    std::vector<THoliday> FItems;
};

// The holidays every calendar shows besides its own (none unless a program
// adds some).
THolidays& GlobalHolidays();

// Colours of the pickers; a change repaints the control they belong to.
class TvxMonthsColors
{
public:
    explicit TvxMonthsColors(QWidget* control) : FControl(control) {}
    virtual ~TvxMonthsColors() = default;

    TColor Background() const { return FBackground; }
    void SetBackground(TColor value) { Set(FBackground, value); }
    TColor Title() const { return FTitle; }
    void SetTitle(TColor value) { Set(FTitle, value); }
    TColor Circle() const { return FCircle; }
    void SetCircle(TColor value) { Set(FCircle, value); }

protected:
    void Set(TColor& field, TColor value);

private:
    QWidget* FControl;
    TColor FBackground = clInfoBk;
    TColor FTitle = clNavy;
    TColor FCircle = clRed;
};

class TvxCalendarColors : public TvxMonthsColors
{
public:
    using TvxMonthsColors::TvxMonthsColors;

    TColor Holidays() const { return FHolidays; }
    void SetHolidays(TColor value) { Set(FHolidays, value); }
    TColor Sundays() const { return FSundays; }
    void SetSundays(TColor value) { Set(FSundays, value); }
    TColor Selected() const { return FSelected; }
    void SetSelected(TColor value) { Set(FSelected, value); }
    TColor TrailingDays() const { return FTrailingDays; }
    void SetTrailingDays(TColor value) { Set(FTrailingDays, value); }

private:
    TColor FHolidays = clRed;
    TColor FSundays = clRed;
    TColor FSelected = clGreen;
    TColor FTrailingDays = clSilver;
};

// A title button: a 20 x 20 picture that repeats its operation while held.
class TCalendarButton : public QWidget
{
    Q_OBJECT

public:
    TCalendarButton(const QString& bitmap, QWidget* parent);
    bool IsPressed() const { return FPressed; }
    bool IsUnderMouse() const { return FUnderMouse; }

Q_SIGNALS:
    void pressed();
    void released(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FBitmap;
    bool FPressed = false;
    bool FUnderMouse = false;
};

// The calendar's year up-down: arrows only, from 1800 to 9999.
class TYearUpDown : public QSpinBox
{
    Q_OBJECT

public:
    explicit TYearUpDown(QWidget* parent);
    void stepBy(int steps) override;
    std::function<void(int year)> OnYear;
};

class TvxCustomCalendar : public QWidget
{
    Q_OBJECT

public:
    explicit TvxCustomCalendar(QWidget* parent = nullptr);
    ~TvxCustomCalendar() override;

    TSelectedShape SelectedShape() const { return FSelectedShape; }
    void SetSelectedShape(TSelectedShape value);
    const QFont& TextFont() const { return FTextFont; }
    void SetTextFont(const QFont& value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor value);
    // White and bold at creation.
    const QFont& TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont& value);
    TColor TitleColor() const { return FTitleColor; }
    void SetTitleColor(TColor value);
    // 0: no limit.
    TDateTime MinDate() const { return FMinDate; }
    void SetMinDate(TDateTime value) { FMinDate = value; }
    TDateTime MaxDate() const { return FMaxDate; }
    void SetMaxDate(TDateTime value) { FMaxDate = value; }
    TCalendarBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TCalendarBorderStyle value);
    bool TransparentCursor() const { return FTransparentCursor; }
    void SetTransparentCursor(bool value);
    int CellWidth() const { return FCellWidth; }
    void SetCellWidth(int value);
    int CellHeight() const { return FCellHeight; }
    void SetCellHeight(int value);

    // May refuse a date the limits allow.
    std::function<void(TDateTime toDate, bool& canChange)> OnCanChangeDate;

    int Year() const { return FYear; }
    int Month() const { return FMonth; }
    int Day() const { return FDay; }

    QRect GetNextButtonRect() const;
    QRect GetPrevButtonRect() const;
    TCalendarButton* RightButton() const { return FRightButton; }
    TCalendarButton* LeftButton() const { return FLeftButton; }

    // The title buttons' operations.
    virtual void RightButtonClick() = 0;
    virtual void LeftButtonClick() = 0;
    virtual bool CanChangeDate(TDateTime date);
    // The date under a point of the control; 0 where there is none.
    virtual TDateTime DateAtPos(int x, int y) const = 0;

protected:
    int FYear;
    int FMonth;
    int FDay;

    virtual void PaintBorder(QPainter& p);
    // Width and height for the current cells and options.
    virtual void ApplySize() = 0;
    void PlaceTitleButtons(bool visible);
    void SetParts(TDateTime date);
    TDateTime DateOfParts() const;
    void DrawShape(QPainter& p, const QRect& r) const;
    void resizeEvent(QResizeEvent* event) override;

private:
    TSelectedShape FSelectedShape = ssEllipse;
    QFont FTextFont;
    TColor FTextColor = clWindowText;
    QFont FTitleFont;
    TColor FTitleColor = clWhite;
    TDateTime FMinDate = 0;
    TDateTime FMaxDate = 0;
    TCalendarBorderStyle FBorderStyle = cbsNone;
    bool FTransparentCursor = false;
    int FCellWidth = 28;
    int FCellHeight = 22;
    TCalendarButton* FRightButton;
    TCalendarButton* FLeftButton;
    TvxTimer FRepeat;
    QPointer<TCalendarButton> FHeld;
    bool FApplyingSize = false;

    void ButtonPressed(TCalendarButton* button);
    void ButtonReleased(TCalendarButton* button, bool inside);
    void RunButton(TCalendarButton* button);
};

class TvxCalendar : public TvxCustomCalendar
{
    Q_OBJECT

public:
    explicit TvxCalendar(QWidget* parent = nullptr);
    ~TvxCalendar() override;

    TvxCalendarColors& Colors() { return FColors; }
    TDateTime Date() const { return DateOfParts(); }
    // Shows the date at once: no check, no event.
    void SetDate(TDateTime value);
    TDayOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(TDayOfWeek value);
    TShowOptions ShowOptions() const { return FShowOptions; }
    void SetShowOptions(TShowOptions value);
    const QString& TodayString() const { return FTodayString; }
    void SetTodayString(const QString& value);
    THolidays& Holidays() { return FHolidays; }
    TSelectType SelectType() const { return FSelectType; }
    void SetSelectType(TSelectType value);
    bool CanChangeMonthYear() const { return FCanChangeMonthYear; }
    void SetCanChangeMonthYear(bool value);

    std::function<void()> OnDateSelect;
    std::function<void()> OnBlockSelect;
    std::function<void(TDateTime fromDate, TDateTime toDate)> OnDateChange;

    int Columns() const { return FShowOptions & soWeekNumbers ? 8 : 7; }
    int Rows() const;
    // The grid cell (0..41) of the 1st of the shown month: 1 to 7.
    int Offset() const;
    // 0: no block.
    TDateTime BlockStart() const { return FBlockStart; }
    TDateTime BlockEnd() const { return FBlockEnd; }
    bool Selecting() const { return FSelecting; }
    TYearUpDown* YearUpDown() const { return FYearUpDown; }
    QMenu* MonthMenu() const { return FMonthMenu; }

    // False (and the date as it was) when the new date is refused.
    virtual bool ChangeDate(bool moveCursor, bool clearBlock, TDateTime oldDate, TDateTime newDate);
    virtual bool IsBlockSelect() const { return FSelectType == stBlockSelect; }
    virtual void DoDateSelect();
    virtual void DoBlockSelect();

    void NextDay(bool extend = false) { MoveBy(1, extend); }
    void PrevDay(bool extend = false) { MoveBy(-1, extend); }
    void NextWeek(bool extend = false) { MoveBy(7, extend); }
    void PrevWeek(bool extend = false) { MoveBy(-7, extend); }
    void NextMonth();
    void PrevMonth();
    void NextYear();
    void PrevYear();
    void GoToToday();
    void RightButtonClick() override;
    void LeftButtonClick() override;
    bool CanChangeDate(TDateTime date) override;
    TDateTime DateAtPos(int x, int y) const override;
    const THoliday* FindHoliday(TDateTime date) const;

    // Title parts the mouse opens: the month menu and the year up-down.
    QRect MonthNameRect() const;
    QRect YearRect() const;
    QRect TodayRect() const;
    QRect CellRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void ApplySize() override;
    virtual void PaintDay(QPainter& p, int year, int month, int day, const QRect& cell);
    virtual void PaintSelection(QPainter& p, int year, int month, bool trailing, int day, const QRect& cell);

private:
    TvxCalendarColors FColors;
    TDayOfWeek FFirstDayOfWeek;
    TShowOptions FShowOptions = kDefaultShowOptions;
    QString FTodayString = QStringLiteral("Today: ");
    THolidays FHolidays;
    TSelectType FSelectType = stDateSelect;
    bool FCanChangeMonthYear = true;
    TDateTime FBlockStart = 0;
    TDateTime FBlockEnd = 0;
    bool FSelecting = false;
    TYearUpDown* FYearUpDown;
    QMenu* FMonthMenu;

    void MoveBy(int days, bool extend);
    void ChangeYearTo(int year);
    void ChooseMonth(int month);
    void HideYearUpDown();
    void HandleKey(QKeyEvent* event);
    void HandlePress(QMouseEvent* event);
    int FirstColumnDayNumber() const;
    TDateTime FirstOfMonth() const;
    TDateTime CellDate(int index) const;
    bool IsInBlock(TDateTime date) const;
    QString TodayText() const;
};

class TvxMonths : public TvxCustomCalendar
{
    Q_OBJECT

public:
    explicit TvxMonths(QWidget* parent = nullptr);

    TvxMonthsColors& Colors() { return FColors; }
    bool CanChangeYear() const { return FCanChangeYear; }
    void SetCanChangeYear(bool value);
    bool ShowTitle() const { return FShowTitle; }
    void SetShowTitle(bool value);
    // The first day of the shown month.
    TDateTime Date() const;
    void SetDate(TDateTime value);
    bool ShowThisMonth() const { return FShowThisMonth; }
    void SetShowThisMonth(bool value);

    std::function<void()> OnSelectMonth;

    virtual void ChangeDate(TDateTime oldDate, TDateTime newDate);
    virtual void DoSelectMonth();
    // The right title button shows the next year, the left one the previous.
    void RightButtonClick() override;
    void LeftButtonClick() override;
    TDateTime DateAtPos(int x, int y) const override;
    QRect MonthRect(int month) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void ApplySize() override;

private:
    TvxMonthsColors FColors;
    bool FCanChangeYear = true;
    bool FShowTitle = true;
    bool FShowThisMonth = true;

    void MoveMonths(int months);
    int ListTop() const { return FShowTitle ? 2 * CellHeight() : 0; }
};
