// The pickers of the data-entry edit. The in-place ones (calendar, month
// list, times list, allowed values) open in the shared popup host under the
// edit; the edit keeps the focus and works the picker from the host's mouse
// and key messages. Files and folders are chosen through the dialog provider.

#include "ui/edits/Edit.h"

#include "engine/base/StrUtils.h"
#include "engine/widgets/DialogProvider.h"
#include "engine/widgets/WindowUtils.h"
#include "platform/values/DateUtils.h"
#include "platform/values/FormatSettings.h"
#include "ui/calendar/Calendar.h"
#include "ui/controls/DropDownForm3.h"
#include "ui/controls/ListBox.h"

#include <QFileInfo>
#include <QScrollBar>

namespace {

// Rows a values list shows at most before it scrolls.
constexpr int kValuesListRows = 8;
// Rows of the times list.
constexpr int kTimesListRows = 7;

// Opens the picker that suits the edit's input type and works it through the edit's own handlers.
// For the in-place pickers, CreatePopup makes the shared host, marks this edit as its owner and
// places it below the edit. AttachPicker then keeps the picker in FPicker and routes the host's
// mouse and key messages to two member handlers. Each handler casts FPicker back to its expected
// type and returns early when the cast fails, so it does nothing for another kind of picker. A
// handler hands the chosen text to SelectChoice and sets closeIt and handled to tell the host
// whether to close and whether the message was used.
int RowHeight(const TvxListBox& list)
{
    // The first row's size hint gives the height; an empty list, or a zero hint, falls back to the
    // font height plus 2.
    const int height = list.count() > 0 ? list.sizeHintForRow(0) : 0;
    return height > 0 ? height : list.fontMetrics().height() + 2;
}

void SizeList(TvxListBox& list, int width, int rows)
{
    // Rows are raised to at least 1. For example, 8 rows of 18 px in a list with no frame give a
    // height of 144.
    list.setFixedSize(width, std::max(1, rows) * RowHeight(list) + 2 * list.frameWidth());
}

// A list for the popup: no border, hints for items wider than the list.
TvxListBox* NewPickerList(QWidget* parent)
{
    auto* list = new TvxListBox(parent);
    list->SetHintForLongStrings(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

} // namespace

void TvxCustomEdit::DropDown()
{
    switch (FInputType) {
    case TInputType::itDate:
        DropDownCalendar();
        break;
    case TInputType::itTime:
        DropDownTimes();
        break;
    case TInputType::itMonth:
        DropDownMonths();
        break;
    case TInputType::itFile:
        BrowseFile();
        break;
    case TInputType::itFolder:
        BrowseFolder();
        break;
    default:
        // Any other input type opens a list only when it has allowed values; without them the call
        // does nothing.
        if (!FAllowedValues.isEmpty())
            DropDownValues();
        break;
    }
}

TDropDownForm3* TvxCustomEdit::CreatePopup()
{
    TDropDownForm3* host = CreateDropDownForm();
    // The owner mark is what FilterValuesList checks to tell whether the open host belongs to this
    // edit.
    host->SetOwnerEdit(this);
    host->SetAutoSize(true);
    PlacePopup(host);
    return host;
}

void TvxCustomEdit::PlacePopup(TDropDownForm3* host)
{
    // The host's top-left corner goes to the edit's bottom-left corner, in screen coordinates.
    host->move(mapToGlobal(QPoint(0, height())));
}

void TvxCustomEdit::AttachPicker(TDropDownForm3* host, QWidget* picker, TPickerHandler mouse, TPickerHandler key)
{
    // Every handler finds its picker again through FPicker, so FPicker must be set before any
    // message arrives.
    FPicker = picker;
    host->SetActiveControl(picker);
    // The lambdas capture this and the member pointers, and they ignore the host argument. The
    // host's message, closeIt and handled flags pass straight through to the handler.
    host->OnMouseMessage = [this, mouse](TDropDownForm3&, TDropDownMessage& m, bool& closeIt, bool& handled) {
        (this->*mouse)(m, closeIt, handled);
    };
    host->OnKeyMessage = [this, key](TDropDownForm3&, TDropDownMessage& m, bool& closeIt, bool& handled) {
        (this->*key)(m, closeIt, handled);
    };
}

// ---- lists ---------------------------------------------------------------------------------------

void TvxCustomEdit::FillValuesList(const QStringList& items, const QString& current)
{
    auto* list = qobject_cast<TvxListBox*>(FPicker);
    // When the picker is not a list, no list is filled.
    if (!list)
        return;
    list->clear();
    list->addItems(items);
    int index = int(items.indexOf(current));
    // If the current text is not among the items, the first row is chosen. For an empty list the
    // row stays -1, meaning no current row.
    if (index < 0 && !items.isEmpty())
        index = 0;
    list->setCurrentRow(index);
}

void TvxCustomEdit::DropDownValues()
{
    TDropDownForm3* host = CreatePopup();
    TvxListBox* list = NewPickerList(host->Client());
    // The list must be attached before it is filled, because FillValuesList finds it only through
    // FPicker.
    AttachPicker(host, list, &TvxCustomEdit::ListMouse, &TvxCustomEdit::ListKey);
    FillValuesList(Captions(), Text());
    // The list is sized after filling because the row count is needed. Three values give 3 rows;
    // twenty values give 8 rows and a scroll bar.
    SizeList(*list, width(), std::min(list->count(), kValuesListRows));
}

void TvxCustomEdit::DropDownTimes()
{
    // The time the list opens at: the edit's, else (empty or no time) now.
    TDateTime time = 0;
    if (!TryStrToTime(Text(), time))
        time = ::Time();
    int hour, minute, second, msec;
    DecodeTime(time, hour, minute, second, msec);

    TDropDownForm3* host = CreatePopup();
    TvxListBox* list = NewPickerList(host->Client());
    AttachPicker(host, list, &TvxCustomEdit::ListMouse, &TvxCustomEdit::ListKey);
    const QChar separator = FormatSettings().TimeSeparator;
    QStringList times;
    // Builds 48 entries, each hour at :00 and at :30, with a zero-padded hour and the locale's
    // time separator.
    for (int h = 0; h < 24; ++h) {
        const QString hh = QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
        times << hh + separator + QStringLiteral("00") << hh + separator + QStringLiteral("30");
    }
    list->addItems(times);
    if (FAllowedValuesSorted)
        list->sortItems();
    SizeList(*list, width(), kTimesListRows);
    // The time picks the half-hour row at or before it. For example, 14:45 gives 2*14+1 = 29, the
    // row "14:30", and 09:10 gives 18, the row "09:00".
    const int index = 2 * hour + (minute >= 30 ? 1 : 0);
    list->setCurrentRow(index);
    // The chosen row is scrolled to the top of the 7 visible rows.
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
}

void TvxCustomEdit::FilterValuesList()
{
    // A read-only edit is never filtered.
    if (!CanModify())
        return;
    // The open host is reused only if it is shown, owned by this edit and holds a list. Otherwise
    // a fresh values list is opened first.
    const bool open = IsDropDownFormOpen() && DropDownForm()->OwnerEdit() == this && qobject_cast<TvxListBox*>(FPicker);
    if (!open)
        DropDownValues();
    auto* list = qobject_cast<TvxListBox*>(FPicker);
    if (!list)
        return;
    // Matching is a case-insensitive prefix test, so empty text matches every caption.
    const QString typed = Text().toUpper();
    QStringList matching;
    for (const QString& caption : Captions())
        if (caption.toUpper().startsWith(typed))
            matching << caption;
    // When nothing matches, the popup closes instead of showing an empty list.
    if (matching.isEmpty()) {
        CloseDropDownForm();
        return;
    }
    // Passing an empty current text makes the first match the current row.
    FillValuesList(matching, QString());
    SizeList(*list, width(), std::min(list->count(), kValuesListRows));
    // The host is resized to the new list size before it is shown again.
    DropDownForm()->UpdateAutoSize();
    ShowDropDownForm();
}

void TvxCustomEdit::ListMouse(TDropDownMessage& message, bool& closeIt, bool& handled)
{
    auto* list = qobject_cast<TvxListBox*>(FPicker);
    if (!list)
        return;
    // A click on an item chooses its text and leaves closeIt and handled as the host passed them.
    const QPoint inView = message.PosIn(list->viewport());
    if (list->viewport()->rect().contains(inView)) {
        if (QListWidgetItem* item = list->itemAt(inView)) {
            list->setCurrentItem(item);
            SelectChoice(item->text());
            return;
        }
    }
    // A click on the list's scroll bar scrolls it and keeps it open.
    if (list->rect().contains(message.PosIn(list))) {
        // This is also reached by a click in the list's empty area below its last item. handled is
        // cleared so the host does not count the click as used.
        closeIt = false;
        handled = false;
    }
}

void TvxCustomEdit::ListKey(TDropDownMessage& message, bool& closeIt, bool& handled)
{
    // By default every key keeps the popup open; only Enter on a current row closes it.
    closeIt = false;
    auto* list = qobject_cast<TvxListBox*>(FPicker);
    if (!list || list->count() == 0)
        return;
    const int last = list->count() - 1;
    const int current = list->currentRow();
    // A page is the number of visible rows, at least 1. For example, a 144 px viewport with 18 px
    // rows gives 8.
    const int page = std::max(1, list->viewport()->height() / RowHeight(*list));
    // The target row is clamped to the list. From row 3 with a page of 8, PageUp gives 3+1-8 = -4,
    // clamped to 0, and PageDown gives row 10, or the last row if the list is shorter.
    auto moveTo = [&](int row) {
        handled = true;
        list->setCurrentRow(std::clamp(row, 0, last));
    };
    switch (message.Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no current row (-1), Enter does nothing and leaves handled unset.
        if (current >= 0) {
            handled = true;
            SelectChoice(list->item(current)->text());
            closeIt = true;
        }
        break;
    case Qt::Key_PageUp:
        moveTo(current + 1 - page);
        break;
    case Qt::Key_PageDown:
        moveTo(current + page - 1);
        break;
    case Qt::Key_Up:
        moveTo(current - 1);
        break;
    case Qt::Key_Down:
        moveTo(current + 1);
        break;
    default:
        break;
    }
}

// ---- calendar and months -----------------------------------------------------------------------

void TvxCustomEdit::DropDownCalendar()
{
    TDropDownForm3* host = CreatePopup();
    auto* calendar = new TvxCalendar(host->Client());
    TDateTime date = 0;
    // If the text is not a date, the calendar keeps the date it starts with.
    if (TryStrToDate(Text(), date))
        calendar->SetDate(date);
    AttachPicker(host, calendar, &TvxCustomEdit::CalendarMouse, &TvxCustomEdit::CalendarKey);
}

void TvxCustomEdit::CalendarMouse(TDropDownMessage& message, bool& closeIt, bool&)
{
    auto* calendar = qobject_cast<TvxCalendar*>(FPicker);
    if (!calendar)
        return;
    const QPoint pos = message.PosIn(calendar);
    const TDateTime date = calendar->DateAtPos(pos.x(), pos.y());
    // DateAtPos returning zero is taken to mean no day under the point.
    if (date != 0) {
        SelectChoice(FormatDateTime(FEditor->Validator().DisplayMask, date));
        return;
    }
    // Any click not on a day keeps the popup open; the title buttons step one month.
    closeIt = false;
    if (calendar->GetNextButtonRect().contains(pos))
        calendar->NextMonth();
    else if (calendar->GetPrevButtonRect().contains(pos))
        calendar->PrevMonth();
}

void TvxCustomEdit::CalendarKey(TDropDownMessage& message, bool& closeIt, bool& handled)
{
    // Only Enter closes the popup and is marked handled. The other keys move the calendar and
    // leave handled as the host passed it.
    closeIt = false;
    auto* calendar = qobject_cast<TvxCalendar*>(FPicker);
    if (!calendar)
        return;
    const bool ctrl = message.Modifiers & Qt::ControlModifier;
    switch (message.Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SelectChoice(FormatDateTime(FEditor->Validator().DisplayMask, calendar->Date()));
        closeIt = true;
        handled = true;
        break;
    case Qt::Key_Space:
        calendar->GoToToday();
        break;
    case Qt::Key_PageUp:
        // PageUp goes forward and PageDown goes back, one month at a time, or one year with Ctrl.
        ctrl ? calendar->NextYear() : calendar->NextMonth();
        break;
    case Qt::Key_PageDown:
        ctrl ? calendar->PrevYear() : calendar->PrevMonth();
        break;
    case Qt::Key_Left:
        calendar->PrevDay();
        break;
    case Qt::Key_Right:
        calendar->NextDay();
        break;
    case Qt::Key_Up:
        calendar->PrevWeek();
        break;
    case Qt::Key_Down:
        calendar->NextWeek();
        break;
    default:
        break;
    }
}

void TvxCustomEdit::DropDownMonths()
{
    TDropDownForm3* host = CreatePopup();
    auto* months = new TvxMonths(host->Client());
    months->SetSelectedShape(ssRectangle);
    // The width is fixed at 206; the height stays as the picker set it.
    months->resize(206, months->height());
    TDateTime date = 0;
    // Putting "01" and the date separator in front turns month-and-year text into the first day of
    // that month, so it can parse as a full date.
    if (TryStrToDate(QStringLiteral("01") + FormatSettings().DateSeparator + Text(), date))
        months->SetDate(date);
    AttachPicker(host, months, &TvxCustomEdit::MonthsMouse, &TvxCustomEdit::MonthsKey);
}

void TvxCustomEdit::MonthsMouse(TDropDownMessage& message, bool& closeIt, bool&)
{
    auto* months = qobject_cast<TvxMonths*>(FPicker);
    if (!months)
        return;
    const QPoint pos = message.PosIn(months);
    const TDateTime month = months->DateAtPos(pos.x(), pos.y());
    // As in the calendar, a zero result means no month is under the point.
    if (month != 0) {
        SelectChoice(FormatDateTime(FEditor->Validator().DisplayMask, month));
        return;
    }
    closeIt = false;
    // Each title button goes its own way: right to the next year, left to
    // the previous one.
    if (months->GetNextButtonRect().contains(pos))
        months->RightButtonClick();
    else if (months->GetPrevButtonRect().contains(pos))
        months->LeftButtonClick();
}

void TvxCustomEdit::MonthsKey(TDropDownMessage& message, bool& closeIt, bool&)
{
    // handled is never set here, so every key, Enter too, also reaches the edit.
    closeIt = false;
    auto* months = qobject_cast<TvxMonths*>(FPicker);
    if (!months)
        return;
    switch (message.Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The Enter goes on to the edit, which moves the focus on.
        SelectChoice(FormatDateTime(FEditor->Validator().DisplayMask, months->Date()));
        closeIt = true;
        break;
    case Qt::Key_Space:
        // Space goes to the current date.
        months->SetDate(::Date());
        break;
    case Qt::Key_PageUp:
        // PageUp goes forward and PageDown goes back, as the title buttons do. Up and Down step
        // one month through IncMonth.
        months->RightButtonClick();
        break;
    case Qt::Key_PageDown:
        months->LeftButtonClick();
        break;
    case Qt::Key_Up:
        months->SetDate(IncMonth(months->Date(), -1));
        break;
    case Qt::Key_Down:
        months->SetDate(IncMonth(months->Date(), 1));
        break;
    default:
        break;
    }
}

// ---- files and folders ------------------------------------------------------------------------

void TvxCustomEdit::BrowseFile()
{
    TFileDialogOptions options;
    // The current text is the dialog's starting name. A relative name is resolved by QFileInfo
    // against the working directory to find the start folder.
    options.FileName = Text();
    // The name need not exist, so a new file can be named.
    options.FileMustExist = false;
    if (!Text().isEmpty())
        options.InitialDir = QFileInfo(Text()).absolutePath();
    QString fileName;
    // The text changes only when the dialog returns true.
    if (DialogProvider().OpenFileName(options, fileName))
        SetText(fileName);
}

void TvxCustomEdit::BrowseFolder()
{
    QString folder = Text();
    // The title is the label's caption without its ampersands. The text is replaced only when the
    // choice is accepted.
    if (SelectFolder(StripAmpersands(FLabelCaption), Text(), folder, true))
        SetText(folder);
}
