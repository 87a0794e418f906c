/*
 * Provides two date pickers on a shared base: TvxCalendar, a six-week day grid with optional
 * title, day names, week numbers and a today line, and TvxMonths, a year's twelve month names in a
 * column. TvxCustomCalendar holds the selected year, month and day as separate parts, the fonts,
 * colours, min and max dates, and two title buttons that auto-repeat while held. Keys, mouse
 * clicks, the title buttons, the month menu and the year spin box all end in a ChangeDate method,
 * which checks CanChangeDate, stores the new parts, repaints and fires the change callbacks.
 * Holidays come from one process-wide list first and then from each calendar's own list.
 */
#include "ui/calendar/Calendar.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/textdata/DateMasks.h"
#include "platform/values/DateUtils.h"
#include "platform/values/FormatSettings.h"

#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// Kept at file scope because Q_INIT_RESOURCE cannot be expanded inside a namespace; the base
// constructor calls it before loading the ":/bitmaps" SVGs for the title buttons.
static void InitCalendarBitmaps()
{
    Q_INIT_RESOURCE(calendar_bitmaps);
}

namespace {

QString LongMonthName(int month)
{
    const QStringList& names = FormatSettings().LongMonthNames;
    // Falls back to the number when the locale list lacks that month, so an empty list turns March
    // into "3".
    return month >= 1 && month <= names.size() ? names.at(month - 1) : QString::number(month);
}

// dayIndex: 0 Sunday ... 6 Saturday.
QString ShortDayName(int dayIndex)
{
    const QStringList& names = FormatSettings().ShortDayNames;
    // Out-of-range indexes or a short list give an empty name, so that header cell is simply left
    // blank.
    return dayIndex >= 0 && dayIndex < names.size() ? names.at(dayIndex) : QString();
}

QColor Qc(TColor color)
{
    return ColorToQColor(color);
}

int TodayYear()
{
    return YearOf(Date());
}

} // namespace

// ---- holidays -----------------------------------------------------------------------------

void THolidays::Add(int day, int month, const QString& name)
{
    // Out-of-range parts are clamped rather than rejected: day 0 becomes 1 and month 13 becomes
    // 12. The day is not checked against the month's length.
    FItems.push_back({std::clamp(day, 1, 31), std::clamp(month, 1, 12), name});
}

const THoliday* THolidays::Find(int month, int day) const
{
    // The first matching entry wins, so a later Add for the same day and month never shadows an
    // earlier one.
    for (const THoliday& holiday : FItems)
        if (holiday.Month == month && holiday.Day == day)
            return &holiday;
    return nullptr;
}

THolidays& GlobalHolidays()
{
    // Function-local static: one list, created on first use and shared by every calendar, which
    // searches it before its own list.
    static THolidays holidays;
    return holidays;
}

void TvxMonthsColors::Set(TColor& field, TColor value)
{
    // Repaints only on a real change, and only when a control is attached.
    if (field == value)
        return;
    field = value;
    if (FControl)
        FControl->update();
}

// ---- title buttons ------------------------------------------------------------------------

TCalendarButton::TCalendarButton(const QString& bitmap, QWidget* parent) : QWidget(parent), FBitmap(bitmap)
{
    // Never takes focus, so clicking a title button leaves keyboard focus on the calendar.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    resize(20, 20);
}

void TCalendarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qc(clBtnFace));
    // Requested at the device pixel ratio so the SVG stays sharp on high-density screens.
    const QPixmap picture = QIcon(FBitmap).pixmap(QSize(16, 16), devicePixelRatioF());
    // Shows the sunken look only while pressed and the pointer is still over the button; dragging
    // off pops it back up.
    const int shift = FPressed && FUnderMouse ? 1 : 0;
    p.drawPixmap(2 + shift, 2 + shift, picture);
    // Bevel colours swap between raised (light top and left) and sunken (dark top and left).
    p.setPen(Qc(FPressed && FUnderMouse ? clBtnShadow : clBtnHighlight));
    p.drawLine(0, 0, r.width() - 1, 0);
    p.drawLine(0, 0, 0, r.height() - 1);
    p.setPen(Qc(FPressed && FUnderMouse ? clBtnHighlight : clBtnShadow));
    p.drawLine(r.width() - 1, 0, r.width() - 1, r.height() - 1);
    p.drawLine(0, r.height() - 1, r.width() - 1, r.height() - 1);
}

void TCalendarButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = true;
    FUnderMouse = true;
    update();
    // Emitted at once so the calendar can start its repeat timer; the click itself waits for the
    // release.
    Q_EMIT pressed();
}

void TCalendarButton::mouseMoveEvent(QMouseEvent* event)
{
    // Without mouse tracking, which is not enabled here, these arrive only while a button is held.
    const bool under = rect().contains(event->position().toPoint());
    if (under != FUnderMouse) {
        FUnderMouse = under;
        update();
    }
}

void TCalendarButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FPressed)
        return;
    FPressed = false;
    update();
    // Tells the receiver whether the release happened inside, so a press dragged off and released
    // outside does nothing.
    Q_EMIT released(rect().contains(event->position().toPoint()));
}

TYearUpDown::TYearUpDown(QWidget* parent) : QSpinBox(parent)
{
    // The line edit is hidden, so only the arrows show and the value changes only through stepBy.
    setRange(1800, 9999);
    setFocusPolicy(Qt::NoFocus);
    lineEdit()->hide();
    resize(24, 20);
}

void TYearUpDown::stepBy(int steps)
{
    const int before = value();
    QSpinBox::stepBy(steps);
    // No callback when the step is clipped at 1800 or 9999 and the value stays the same.
    if (value() != before && OnYear)
        Guarded([&] { OnYear(value()); });
}

// ---- TvxCustomCalendar ------------------------------------------------------------------

TvxCustomCalendar::TvxCustomCalendar(QWidget* parent) : QWidget(parent)
{
    InitCalendarBitmaps();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FTextFont = font();
    FTitleFont = font();
    FTitleFont.setBold(true);
    // Starts on today's date; the subclasses adjust the parts afterwards.
    SetParts(::Date());
    FRightButton = new TCalendarButton(QStringLiteral(":/bitmaps/NEXTMONTHBUTTON.svg"), this);
    FLeftButton = new TCalendarButton(QStringLiteral(":/bitmaps/PREVMONTHBUTTON.svg"), this);
    for (TCalendarButton* button : {FRightButton, FLeftButton}) {
        connect(button, &TCalendarButton::pressed, this, [this, button] { ButtonPressed(button); });
        connect(button, &TCalendarButton::released, this,
                [this, button](bool inside) { ButtonReleased(button, inside); });
    }
    // Auto-repeat: ButtonPressed arms a 500 ms first delay, then every tick steps again at 200 ms.
    // Ticks while the pointer is off the button do nothing but keep the timer running. Holding for
    // one second steps at 500, 700 and 900 ms, and the release inside adds a fourth step.
    FRepeat.OnTimer = [this] {
        if (FHeld && FHeld->IsUnderMouse()) {
            FRepeat.SetInterval(200);
            RunButton(FHeld);
        }
    };
}

TvxCustomCalendar::~TvxCustomCalendar() = default;

void TvxCustomCalendar::SetSelectedShape(TSelectedShape value)
{
    FSelectedShape = value;
    update();
}

void TvxCustomCalendar::SetTextFont(const QFont& value)
{
    FTextFont = value;
    update();
}

void TvxCustomCalendar::SetTextColor(TColor value)
{
    FTextColor = value;
    update();
}

void TvxCustomCalendar::SetTitleFont(const QFont& value)
{
    FTitleFont = value;
    update();
}

void TvxCustomCalendar::SetTitleColor(TColor value)
{
    FTitleColor = value;
    update();
}

void TvxCustomCalendar::SetBorderStyle(TCalendarBorderStyle value)
{
    FBorderStyle = value;
    update();
}

void TvxCustomCalendar::SetTransparentCursor(bool value)
{
    FTransparentCursor = value;
    update();
}

void TvxCustomCalendar::SetCellWidth(int value)
{
    // At least 1, which also keeps the divisions by cell width and height in DateAtPos from
    // dividing by zero.
    FCellWidth = std::max(1, value);
    ApplySize();
}

void TvxCustomCalendar::SetCellHeight(int value)
{
    FCellHeight = std::max(1, value);
    ApplySize();
}

QRect TvxCustomCalendar::GetNextButtonRect() const
{
    // A 20 px square, 5 px from the right edge, centred on the two-row title band. With a cell
    // height of 16 it spans y 6 to 26 around the band's middle at 16.
    return QRect(width() - 20 - 5, FCellHeight - 10, 20, 20);
}

QRect TvxCustomCalendar::GetPrevButtonRect() const
{
    // Same row, 25 px further left, leaving a 5 px gap.
    return GetNextButtonRect().translated(-25, 0);
}

void TvxCustomCalendar::PlaceTitleButtons(bool visible)
{
    FRightButton->setGeometry(GetNextButtonRect());
    FLeftButton->setGeometry(GetPrevButtonRect());
    FRightButton->setVisible(visible);
    FLeftButton->setVisible(visible);
}

void TvxCustomCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the buttons right-aligned after a width change; visibility is left as
    // PlaceTitleButtons set it.
    FRightButton->setGeometry(GetNextButtonRect());
    FLeftButton->setGeometry(GetPrevButtonRect());
}

bool TvxCustomCalendar::CanChangeDate(TDateTime date)
{
    // Only whole days are compared; a zero min or max means no limit on that side. OnCanChangeDate
    // gets a flag that starts true and may veto the date.
    const TDateTime day = DateOf(date);
    if (FMinDate != 0 && day < DateOf(FMinDate))
        return false;
    if (FMaxDate != 0 && day > DateOf(FMaxDate))
        return false;
    bool canChange = true;
    if (OnCanChangeDate)
        OnCanChangeDate(day, canChange);
    return canChange;
}

void TvxCustomCalendar::PaintBorder(QPainter& p)
{
    // Only the single style draws anything; other styles leave the edge as painted.
    if (FBorderStyle != cbsSingle)
        return;
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TvxCustomCalendar::SetParts(TDateTime date)
{
    DecodeDate(date, FYear, FMonth, FDay);
}

TDateTime TvxCustomCalendar::DateOfParts() const
{
    TDateTime date = 0;
    // Gives 0 when the parts do not form a real date, such as 31 April.
    return TryEncodeDate(FYear, FMonth, FDay, date) ? date : 0;
}

void TvxCustomCalendar::DrawShape(QPainter& p, const QRect& r) const
{
    // Shrunk by one pixel so the outline's right and bottom edges fall inside the rectangle.
    const QRect inner = r.adjusted(0, 0, -1, -1);
    if (FSelectedShape == ssEllipse)
        p.drawEllipse(inner);
    else
        p.drawRect(inner);
}

void TvxCustomCalendar::ButtonPressed(TCalendarButton* button)
{
    FHeld = button;
    FRepeat.SetInterval(500);
    FRepeat.SetEnabled(true);
}

void TvxCustomCalendar::ButtonReleased(TCalendarButton* button, bool inside)
{
    // The held button is cleared before the click runs, so a pending tick cannot step again.
    FRepeat.SetEnabled(false);
    FHeld = nullptr;
    if (!inside)
        return;
    // Focus moves to the calendar so the keys work after a button click.
    setFocus(Qt::MouseFocusReason);
    RunButton(button);
}

void TvxCustomCalendar::RunButton(TCalendarButton* button)
{
    Guarded([&] {
        // Any button other than the right one counts as the left one.
        if (button == FRightButton)
            RightButtonClick();
        else
            LeftButtonClick();
    });
}

// ---- TvxCalendar -------------------------------------------------------------------------

TvxCalendar::TvxCalendar(QWidget* parent)
    : TvxCustomCalendar(parent), FColors(this), FFirstDayOfWeek(TDayOfWeek(LocaleFirstDayOfWeek()))
{
    FYearUpDown = new TYearUpDown(this);
    FYearUpDown->setValue(FYear);
    // Stays hidden until the year in the title is clicked.
    FYearUpDown->hide();
    FYearUpDown->OnYear = [this](int year) { ChangeYearTo(year); };
    FMonthMenu = new QMenu(this);
    // Each of the twelve actions captures its month number, which ChooseMonth receives when the
    // action triggers.
    for (int month = 1; month <= 12; ++month) {
        QAction* action = FMonthMenu->addAction(LongMonthName(month));
        action->setData(month);
        connect(action, &QAction::triggered, this, GuardedSlot([this, month] { ChooseMonth(month); }));
    }
    ApplySize();
}

TvxCalendar::~TvxCalendar() = default;

int TvxCalendar::Rows() const
{
    // The first term counts the grid's six rows plus two for the title; the second counts the
    // day-names row plus one for the today line. Title and today together give 8 + 2 = 10 rows.
    return (FShowOptions & soTitle ? 8 : 6) + (FShowOptions & soToday ? 2 : 1);
}

void TvxCalendar::ApplySize()
{
    // Width is Columns() cells plus a 5 px margin on each side; height adds 6 px below the rows.
    setFixedSize(Columns() * CellWidth() + 10, Rows() * CellHeight() + 6);
    // The arrows show only when month and year may change and the title is visible.
    PlaceTitleButtons(FCanChangeMonthYear && (FShowOptions & soTitle));
    update();
}

void TvxCalendar::SetDate(TDateTime value)
{
    // Does nothing when the day is already selected. Unlike ChangeDate, it skips CanChangeDate,
    // the block and the callbacks.
    if (DateOf(value) == Date())
        return;
    SetParts(value);
    update();
}

void TvxCalendar::SetFirstDayOfWeek(TDayOfWeek value)
{
    FFirstDayOfWeek = value;
    update();
}

void TvxCalendar::SetShowOptions(TShowOptions value)
{
    FShowOptions = value;
    ApplySize();
}

void TvxCalendar::SetTodayString(const QString& value)
{
    FTodayString = value;
    update();
}

void TvxCalendar::SetSelectType(TSelectType value)
{
    FSelectType = value;
    update();
}

void TvxCalendar::SetCanChangeMonthYear(bool value)
{
    FCanChangeMonthYear = value;
    PlaceTitleButtons(FCanChangeMonthYear && (FShowOptions & soTitle));
}

int TvxCalendar::FirstColumnDayNumber() const
{
    // 1 Sunday ... 7 Saturday, as DayOfWeek counts.
    return (int(FFirstDayOfWeek) + 1) % 7 + 1;
}

TDateTime TvxCalendar::FirstOfMonth() const
{
    return EncodeDate(FYear, FMonth, 1);
}

int TvxCalendar::Offset() const
{
    const int first = DayOfWeek(FirstOfMonth());
    const int column = FirstColumnDayNumber();
    // Counts the leading cells taken by the previous month, 1 to 7, never 0, so at least one
    // earlier day always shows. If a month starts on Wednesday (4) and columns start on Monday
    // (2), the offset is 2. If it starts on Monday, the offset is 7 and the whole first row
    // belongs to the previous month.
    return first > column ? first - column : first - column + 7;
}

TDateTime TvxCalendar::CellDate(int index) const
{
    // Cell index runs 0 to 41, and index Offset() holds the 1st of the month.
    return FirstOfMonth() + index - Offset();
}

QRect TvxCalendar::CellRect(int index) const
{
    const int w = FShowOptions & soWeekNumbers ? 1 : 0;
    const int t = FShowOptions & soTitle ? 2 : 0;
    const int row = index / 7;
    const int column = index % 7;
    // Skips the week-number column when shown, and the two title rows plus the day-names row above
    // the grid.
    return QRect((column + w) * CellWidth() + 5, (row + t + 1) * CellHeight(), CellWidth(), CellHeight());
}

bool TvxCalendar::IsInBlock(TDateTime date) const
{
    // A zero start means no block; the ends may be in either order.
    if (FBlockStart == 0)
        return false;
    const TDateTime from = std::min(FBlockStart, FBlockEnd);
    const TDateTime to = std::max(FBlockStart, FBlockEnd);
    return date >= from && date <= to;
}

bool TvxCalendar::CanChangeDate(TDateTime date)
{
    if (!TvxCustomCalendar::CanChangeDate(date))
        return false;
    // When month and year may not change, only days of the shown month are accepted.
    return FCanChangeMonthYear || MonthOf(date) == FMonth;
}

bool TvxCalendar::ChangeDate(bool moveCursor, bool clearBlock, TDateTime oldDate, TDateTime newDate)
{
    // The time part is dropped so every comparison below is by whole days.
    newDate = DateOf(newDate);
    if (!CanChangeDate(newDate)) {
        // On rejection the parts go back to oldDate and the widget repaints, undoing any parts a
        // caller had already changed.
        SetParts(oldDate);
        update();
        return false;
    }
    if (clearBlock)
        FBlockStart = FBlockEnd = 0;
    const int oldYear = FYear;
    const int oldMonth = FMonth;
    SetParts(newDate);
    update();
    // When the shown month changes, the pointer jumps to the same day's cell in the new grid.
    // During a drag this keeps the pointer on the date it was dragged to.
    if ((oldYear != FYear || oldMonth != FMonth) && moveCursor && isVisible())
        QCursor::setPos(mapToGlobal(CellRect(Offset() + FDay - 1).center()));
    if (OnDateChange)
        OnDateChange(oldDate, newDate);
    // In block mode a cleared block restarts as the single new day, after OnDateChange has run.
    if (clearBlock && IsBlockSelect())
        FBlockStart = FBlockEnd = newDate;
    return true;
}

void TvxCalendar::DoDateSelect()
{
    if (OnDateSelect)
        OnDateSelect();
}

void TvxCalendar::DoBlockSelect()
{
    if (OnBlockSelect)
        OnBlockSelect();
}

void TvxCalendar::MoveBy(int days, bool extend)
{
    const TDateTime from = Date();
    if (extend) {
        // Shift with no block anchors one at the current day before moving; HandleKey then moves
        // the block end to the new day.
        if (FBlockStart == 0)
            FBlockStart = FBlockEnd = from;
        ChangeDate(false, false, from, from + days);
    } else {
        ChangeDate(false, true, from, from + days);
    }
}

void TvxCalendar::NextMonth()
{
    if (FCanChangeMonthYear)
        ChangeDate(false, true, Date(), IncMonth(Date(), 1));
}

void TvxCalendar::PrevMonth()
{
    if (FCanChangeMonthYear)
        ChangeDate(false, true, Date(), IncMonth(Date(), -1));
}

void TvxCalendar::NextYear()
{
    if (FCanChangeMonthYear)
        ChangeYearTo(FYear + 1);
}

void TvxCalendar::PrevYear()
{
    if (FCanChangeMonthYear)
        ChangeYearTo(FYear - 1);
}

void TvxCalendar::ChangeYearTo(int year)
{
    // Out-of-range years are ignored, so PrevYear at year 1 does nothing.
    if (year < 1 || year > 9999)
        return;
    // 29 February steps to the 28th in a year without it, as month steps do.
    const int day = std::min(FDay, DaysInAMonth(year, FMonth));
    ChangeDate(false, true, Date(), EncodeDate(year, FMonth, day));
}

void TvxCalendar::ChooseMonth(int month)
{
    // Clamps the day to the chosen month: the 31st moving to April becomes the 30th.
    const int day = std::min(FDay, DaysInAMonth(FYear, month));
    ChangeDate(false, true, Date(), EncodeDate(FYear, month, day));
}

void TvxCalendar::GoToToday()
{
    const TDateTime today = ::Date();
    // Only when today passes CanChangeDate; then the block becomes today alone and OnBlockSelect
    // fires.
    if (ChangeDate(false, true, Date(), today) && IsBlockSelect()) {
        FBlockStart = FBlockEnd = today;
        update();
        DoBlockSelect();
    }
}

void TvxCalendar::RightButtonClick()
{
    // Unlike NextMonth this does not check FCanChangeMonthYear; the buttons are only shown when it
    // is true.
    HideYearUpDown();
    ChangeDate(false, true, Date(), IncMonth(Date(), 1));
}

void TvxCalendar::LeftButtonClick()
{
    HideYearUpDown();
    ChangeDate(false, true, Date(), IncMonth(Date(), -1));
}

void TvxCalendar::HideYearUpDown()
{
    FYearUpDown->hide();
}

TDateTime TvxCalendar::DateAtPos(int x, int y) const
{
    const int w = FShowOptions & soWeekNumbers ? 1 : 0;
    const int t = FShowOptions & soTitle ? 2 : 0;
    const int c = CellWidth();
    const int h = CellHeight();
    // Returns 0 outside the grid: left of the week-number column, inside the side margins, above
    // the first week row or below the sixth.
    if (x < w * c + 5 || x >= width() - 5 || y < (t + 1) * h || y >= (t + 1) * h + 6 * h)
        return 0;
    const int row = y / h - (t + 1);
    // Clamped to the last column so a point in any slack right of the seventh cell still maps to
    // it.
    const int column = std::min((x - 5) / c - w, 6);
    return FirstOfMonth() + row * 7 + column - Offset();
}

const THoliday* TvxCalendar::FindHoliday(TDateTime date) const
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    // A process-wide holiday wins over one of this calendar's own on the same day.
    if (const THoliday* holiday = GlobalHolidays().Find(month, day))
        return holiday;
    return FHolidays.Find(month, day);
}

QRect TvxCalendar::MonthNameRect() const
{
    // A band one cell high starting half a cell down, inside the two-row title where the caption
    // is centred; used only for hit-testing.
    const QFontMetrics metrics(TitleFont());
    const int h = CellHeight();
    return QRect(5, h / 2, metrics.horizontalAdvance(LongMonthName(FMonth)), h);
}

QRect TvxCalendar::YearRect() const
{
    const QFontMetrics metrics(TitleFont());
    const int h = CellHeight();
    // Starts after the month name and a space, matching how the caption is built in paintEvent.
    const int left = 5 + metrics.horizontalAdvance(LongMonthName(FMonth) + QLatin1Char(' '));
    return QRect(left, h / 2, metrics.horizontalAdvance(QString::number(FYear)), h);
}

QString TvxCalendar::TodayText() const
{
    return FTodayString + DateToStr(::Date());
}

QRect TvxCalendar::TodayRect() const
{
    QFont bold = TextFont();
    bold.setBold(true);
    // Room for the bold text, one cell for the marker shape, and 15 px of padding.
    const int right = QFontMetrics(bold).horizontalAdvance(TodayText()) + CellWidth() + 15;
    const int h = CellHeight();
    return QRect(QPoint(5, height() - h - 3), QPoint(right - 1, height() - 4));
}

void TvxCalendar::PaintDay(QPainter& p, int year, int month, int day, const QRect& cell)
{
    p.setFont(TextFont());
    p.fillRect(cell, Qc(FColors.Background()));
    const TDateTime date = EncodeDate(year, month, day);
    TColor color = TextColor();
    // Precedence: other-month days, then holidays, then weekend days. Saturdays also use the
    // Sundays colour.
    if (year != FYear || month != FMonth)
        color = FColors.TrailingDays();
    else if ((FShowOptions & soHolidays) && FindHoliday(date))
        color = FColors.Holidays();
    else if (((FShowOptions & soSundays) && DayOfWeek(date) == 1) || ((FShowOptions & soSaturdays) && DayOfWeek(date) == 7))
        color = FColors.Sundays();
    p.setPen(Qc(color));
    p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, QString::number(day));
}

void TvxCalendar::PaintSelection(QPainter& p, int year, int month, bool trailing, int day, const QRect& cell)
{
    p.setFont(TextFont());
    p.setPen(Qc(FColors.Title()));
    if (TransparentCursor())
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(Qc(FColors.Title()));
    DrawShape(p, cell.adjusted(2, 2, -2, -2));
    p.setBrush(Qt::NoBrush);
    // Other-month days keep their own colour when selected; otherwise text is black over a hollow
    // cursor and white over a filled one.
    p.setPen(trailing ? Qc(FColors.TrailingDays()) : TransparentCursor() ? QColor(Qt::black) : QColor(Qt::white));
    p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, QString::number(day));
}

void TvxCalendar::paintEvent(QPaintEvent*)
{
    Guarded([&] {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        const int c = CellWidth();
        const int h = CellHeight();
        const int w = FShowOptions & soWeekNumbers ? 1 : 0;
        const int t = FShowOptions & soTitle ? 2 : 0;
        const QColor background = Qc(FColors.Background());
        const QColor title = Qc(FColors.Title());
        p.fillRect(rect(), background);

        if (FShowOptions & soTitle) {
            p.fillRect(0, 0, width(), 2 * h, title);
            p.setFont(TitleFont());
            p.setPen(Qc(TitleColor()));
            QString caption = LongMonthName(FMonth);
            if (FShowOptions & soYear)
                caption += QLatin1Char(' ') + QString::number(FYear);
            p.drawText(QRect(5, 0, width() - 5, 2 * h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       caption);
        }

        const int namesTop = t * h;
        p.fillRect(0, namesTop, width(), h, background);
        p.setPen(title);
        p.drawLine(5, namesTop + h - 1, width() - 6, namesTop + h - 1);
        p.setFont(TextFont());
        for (int i = 0; i < 7; ++i) {
            // Rotates the names from the first column: a first column of 2 (Monday) puts index 1
            // at i = 0.
            const int dayIndex = (FirstColumnDayNumber() - 1 + i) % 7;
            // The names occupy the last seven columns, leaving the first for week numbers when
            // Columns() includes it.
            p.drawText(QRect((Columns() + i - 7) * c + 5, namesTop, c, h), Qt::AlignCenter | Qt::TextSingleLine,
                       ShortDayName(dayIndex));
        }

        const int gridTop = (t + 1) * h;
        p.fillRect(w ? c : 0, gridTop, width() - (w ? c : 0), 6 * h + 5, background);
        // Six weeks of seven cells, enough for any month with an offset of up to 7.
        for (int i = 0; i < 42; ++i) {
            const TDateTime date = CellDate(i);
            int year, month, day;
            DecodeDate(date, year, month, day);
            const QRect cell = CellRect(i);
            PaintDay(p, year, month, day, cell);
            // A cell is drawn selected when it is the selected day or, in block mode, lies inside
            // the block.
            const bool selected = date == Date() || (IsBlockSelect() && IsInBlock(date));
            if (selected)
                PaintSelection(p, year, month, year != FYear || month != FMonth, day, cell);
        }

        const TDateTime today = ::Date();
        // Drawn over the cells, and only while today's month is shown.
        if ((FShowOptions & soTodayCircle) && YearOf(today) == FYear && MonthOf(today) == FMonth) {
            p.setPen(QPen(Qc(FColors.Circle()), 3));
            p.setBrush(Qt::NoBrush);
            DrawShape(p, CellRect(Offset() + DayOf(today) - 1));
        }

        if (FShowOptions & soWeekNumbers) {
            const int bottom = gridTop + 6 * h + 6;
            p.fillRect(0, gridTop, c, 6 * h + 6, background);
            p.setPen(title);
            p.drawLine(c - 1, gridTop + 2, c - 1, bottom);
            p.setFont(TextFont());
            for (int k = 0; k < 6; ++k)
                p.drawText(QRect(0, gridTop + k * h, c, h), Qt::AlignCenter | Qt::TextSingleLine,
                           QString::number(WeekOf(FirstOfMonth() - Offset() + 7 * k)));
        }

        if (FShowOptions & soToday) {
            const int top = (Rows() - 1) * h;
            p.fillRect(0, top, width(), Rows() * h + 6 - top, background);
            p.setPen(title);
            p.drawLine(5, top - 1, Columns() * c + 5, top - 1);
            const QRect area = TodayRect();
            p.setPen(QPen(Qc(FColors.Circle()), 3));
            p.setBrush(Qt::NoBrush);
            // A cell-wide copy of the today marker at the left of the today line serves as its
            // legend.
            DrawShape(p, QRect(QPoint(area.left() + 1, area.top() + 3), QPoint(area.left() + c - 2, area.bottom() - 1)));
            QFont bold = TextFont();
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(Qc(TextColor()));
            p.drawText(QRect(area.left() + c + 5, area.top(), width(), area.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, TodayText());
        }
        PaintBorder(p);
    });
}

void TvxCalendar::keyPressEvent(QKeyEvent* event)
{
    Guarded([&] { HandleKey(event); });
}

void TvxCalendar::HandleKey(QKeyEvent* event)
{
    HideYearUpDown();
    // Shift extends a block only in block mode; otherwise arrows move a single selection.
    const bool extend = IsBlockSelect() && (event->modifiers() & Qt::ShiftModifier);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (IsBlockSelect())
            DoBlockSelect();
        else
            DoDateSelect();
        break;
    case Qt::Key_Space:
        GoToToday();
        break;
    case Qt::Key_PageUp:
        // PageUp goes forward, by a year with Ctrl and by a month without.
        ctrl ? NextYear() : NextMonth();
        break;
    case Qt::Key_PageDown:
        ctrl ? PrevYear() : PrevMonth();
        break;
    case Qt::Key_Left:
        PrevDay(extend);
        break;
    case Qt::Key_Right:
        NextDay(extend);
        break;
    case Qt::Key_Up:
        PrevWeek(extend);
        break;
    case Qt::Key_Down:
        NextWeek(extend);
        break;
    default:
        QWidget::keyPressEvent(event);
        // Unhandled keys go to the base class and return early, so the block end is left alone.
        return;
    }
    // After any handled key the block end follows the selected day; FBlockStart is non-zero only
    // once a block exists.
    if (IsBlockSelect() && FBlockStart != 0 && FBlockEnd != Date()) {
        FBlockEnd = Date();
        update();
    }
}

void TvxCalendar::mousePressEvent(QMouseEvent* event)
{
    Guarded([&] { HandlePress(event); });
}

void TvxCalendar::HandlePress(QMouseEvent* event)
{
    // Takes focus on any button, even though only the left one selects.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // A click on the month name is consumed even when month changes are not allowed.
    if ((FShowOptions & soTitle) && MonthNameRect().contains(pos)) {
        if (FCanChangeMonthYear)
            FMonthMenu->popup(mapToGlobal(pos));
        return;
    }
    if ((FShowOptions & soTitle) && (FShowOptions & soYear) && YearRect().contains(pos)) {
        if (FCanChangeMonthYear && FYearUpDown->isHidden()) {
            // Signals are blocked while the spin box is synced to the shown year. It is then
            // placed 5 px right of the year text.
            const QSignalBlocker quiet(FYearUpDown);
            FYearUpDown->setValue(FYear);
            FYearUpDown->setGeometry(YearRect().right() + 1 + 5, CellHeight() - 12, 24, 20);
            FYearUpDown->show();
        }
        return;
    }
    const TDateTime day = DateAtPos(pos.x(), pos.y());
    if (day != 0) {
        HideYearUpDown();
        const int oldYear = FYear;
        const int oldMonth = FMonth;
        // In block mode the pointer follows the day, so a press on another month's trailing day
        // lands on the same day in the new grid.
        const bool changed = ChangeDate(IsBlockSelect(), true, Date(), day);
        // OnDateSelect fires only when the click stayed in the shown month; a click on a trailing
        // day only navigates.
        if (changed && oldYear == FYear && oldMonth == FMonth && !IsBlockSelect())
            DoDateSelect();
        // Starts the drag that mouseMoveEvent extends and mouseReleaseEvent ends.
        if (changed && IsBlockSelect())
            FSelecting = true;
        return;
    }
    if ((FShowOptions & soToday) && TodayRect().contains(pos))
        GoToToday();
}

void TvxCalendar::mouseMoveEvent(QMouseEvent* event)
{
    Guarded([&] {
        if (!FSelecting)
            return;
        const QPoint pos = event->position().toPoint();
        const TDateTime day = DateAtPos(pos.x(), pos.y());
        if (day == 0)
            return;
        // clearBlock is false so the anchor stays; moveCursor is true so dragging onto a trailing
        // day keeps the pointer on that day after the month flips.
        if (day != Date())
            ChangeDate(true, false, Date(), day);
        if (Date() != FBlockEnd) {
            FBlockEnd = Date();
            update();
        }
    });
}

void TvxCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    Guarded([&] {
        if (!FSelecting || event->button() != Qt::LeftButton)
            return;
        // The drag ends only on the left button and is reported once through OnBlockSelect.
        FSelecting = false;
        DoBlockSelect();
    });
}

void TvxCalendar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    HideYearUpDown();
}

// ---- TvxMonths ------------------------------------------------------------------------------

TvxMonths::TvxMonths(QWidget* parent) : TvxCustomCalendar(parent), FColors(this)
{
    // The day part is pinned to 1 so the selection is always the first of a month.
    FDay = 1;
    // Default width; the height is fixed by ApplySize.
    resize(153, height());
    ApplySize();
}

void TvxMonths::ApplySize()
{
    // Twelve month rows, plus two for the title band.
    setFixedHeight((FShowTitle ? 14 : 12) * CellHeight());
    PlaceTitleButtons(FCanChangeYear && FShowTitle);
    update();
}

void TvxMonths::SetCanChangeYear(bool value)
{
    FCanChangeYear = value;
    ApplySize();
}

void TvxMonths::SetShowTitle(bool value)
{
    FShowTitle = value;
    ApplySize();
}

void TvxMonths::SetShowThisMonth(bool value)
{
    FShowThisMonth = value;
    update();
}

TDateTime TvxMonths::Date() const
{
    // Always the first of the selected month, whatever day was passed in.
    return EncodeDate(FYear, FMonth, 1);
}

void TvxMonths::SetDate(TDateTime value)
{
    int year, month, day;
    DecodeDate(value, year, month, day);
    const TDateTime first = EncodeDate(year, month, 1);
    // Compared by month only, so another day of the same month does nothing.
    if (first != Date())
        ChangeDate(Date(), first);
}

void TvxMonths::ChangeDate(TDateTime oldDate, TDateTime newDate)
{
    // Min and max are checked against the first of the month: a minimum of 15 March rejects March
    // itself. No callback fires here.
    if (!CanChangeDate(newDate)) {
        SetParts(oldDate);
    } else {
        SetParts(newDate);
        FDay = 1;
    }
    update();
}

void TvxMonths::DoSelectMonth()
{
    if (OnSelectMonth)
        OnSelectMonth();
}

void TvxMonths::MoveMonths(int months)
{
    ChangeDate(Date(), IncMonth(Date(), months));
}

void TvxMonths::RightButtonClick()
{
    // Twelve months, so the title buttons and PageUp/PageDown step whole years.
    MoveMonths(12);
}

void TvxMonths::LeftButtonClick()
{
    MoveMonths(-12);
}

QRect TvxMonths::MonthRect(int month) const
{
    return QRect(5, ListTop() + (month - 1) * CellHeight(), width() - 10, CellHeight());
}

TDateTime TvxMonths::DateAtPos(int x, int y) const
{
    if (x < 5 || x >= width() - 5)
        return 0;
    const int inList = y - ListTop();
    // Returns 0 above or below the twelve rows; CellHeight is at least 1, so the division is
    // defined.
    if (inList < 0 || inList >= 12 * CellHeight())
        return 0;
    return EncodeDate(FYear, inList / CellHeight() + 1, 1);
}

void TvxMonths::paintEvent(QPaintEvent*)
{
    Guarded([&] {
        QPainter p(this);
        const int h = CellHeight();
        const QColor background = Qc(FColors.Background());
        const QColor title = Qc(FColors.Title());
        p.fillRect(rect(), background);
        if (FShowTitle) {
            p.fillRect(0, 0, width(), 2 * h, title);
            p.setFont(TitleFont());
            p.setPen(Qc(TitleColor()));
            p.drawText(QRect(5, 0, width() - 5, 2 * h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::number(FYear));
        }
        p.setFont(TextFont());
        for (int month = 1; month <= 12; ++month) {
            const QRect row = MonthRect(month);
            p.fillRect(row, background);
            QColor text = Qc(TextColor());
            // The selected month gets the cursor shape; its text turns black on a hollow cursor
            // and white on a filled one.
            if (month == FMonth) {
                p.setPen(title);
                if (TransparentCursor())
                    p.setBrush(Qt::NoBrush);
                else
                    p.setBrush(title);
                DrawShape(p, row.adjusted(2, 2, -2, -2));
                text = TransparentCursor() ? QColor(Qt::black) : QColor(Qt::white);
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(text);
            p.drawText(row, Qt::AlignCenter | Qt::TextSingleLine, LongMonthName(month));
        }
        if (FShowThisMonth && TodayYear() == FYear) {
            p.setPen(QPen(Qc(FColors.Circle()), 3));
            p.setBrush(Qt::NoBrush);
            // Enlarged by a pixel on each side so the circle rings the month's row, drawn over any
            // cursor.
            DrawShape(p, MonthRect(MonthOf(::Date())).adjusted(-1, -1, 1, 1));
        }
        PaintBorder(p);
    });
}

void TvxMonths::keyPressEvent(QKeyEvent* event)
{
    Guarded([&] {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            DoSelectMonth();
            break;
        // Space jumps to the current month, subject to CanChangeDate.
        case Qt::Key_Space: {
            int year, month, day;
            DecodeDate(::Date(), year, month, day);
            ChangeDate(Date(), EncodeDate(year, month, 1));
            break;
        }
        case Qt::Key_PageUp:
            RightButtonClick();
            break;
        case Qt::Key_PageDown:
            LeftButtonClick();
            break;
        case Qt::Key_Up:
            MoveMonths(-1);
            break;
        case Qt::Key_Down:
            MoveMonths(1);
            break;
        default:
            QWidget::keyPressEvent(event);
        }
    });
}

void TvxMonths::mousePressEvent(QMouseEvent* event)
{
    Guarded([&] {
        setFocus(Qt::MouseFocusReason);
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint pos = event->position().toPoint();
        const TDateTime month = DateAtPos(pos.x(), pos.y());
        if (month == 0)
            return;
        // A click selects the month under the pointer and then fires OnSelectMonth.
        ChangeDate(Date(), month);
        DoSelectMonth();
    });
}
