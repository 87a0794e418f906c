// Smoke test of the data-entry edits on a real X server (CTest runs it under
// xvfb-run, xcb platform): a window with a date, a time and a values edit.
// Real keys and clicks (xdotool) open each picker with F5, choose with a
// click or Enter, and close one with a click beside it, which must not reach
// the button there; the focus stays in the edit throughout, which the
// offscreen platform (no activation, no window system) cannot show.
// A watchdog ends the run with a failure instead of letting it hang.
//
// LM_SMOKE_SHOTS=<folder> also saves a picture of every popup shown.

#include "tests/support/SmokeRun.h"
#include "tests/support/XdoTool.h"
#include "tests/ui/validators/ValidatorTestSupport.h"
#include "ui/calendar/Calendar.h"
#include "ui/controls/DropDownForm3.h"
#include "ui/controls/ListBox.h"
#include "ui/edits/Edit.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>


namespace {

lm::test::TSmokeRun* gRun = nullptr;

void check(bool condition, const QString& what)
{
    gRun->Check(condition, what);
}

void shot(QWidget* window, const QString& name)
{
    lm::test::TSmokeRun::Shot(window, name);
}

void xdotool(const QStringList& args)
{
    lm::test::Xdotool(args);
}

void pressKey(const QString& key)
{
    lm::test::XdoKey(key);
}

void clickAt(const QPoint& global)
{
    lm::test::XdoClickAt(global);
}

bool waitFor(const std::function<bool()>& condition)
{
    return lm::test::WaitFor(condition);
}

} // namespace

int main(int argc, char** argv)
{
    lm::test::TSmokeRun run;
    gRun = &run;

    QApplication app(argc, argv);
    FormatSettingsScope locale(lm::test::EditLocale());
    FixedNowScope now(lm::test::PinnedNow());

    QWidget window;
    window.setWindowTitle("Edits");
    window.setGeometry(100, 100, 420, 300);
    auto* layout = new QVBoxLayout(&window);
    auto makeEdit = [&](const QString& name, TInputType type) {
        auto* edit = new TvxEdit(&window);
        edit->setObjectName(name);
        edit->SetLabelCaption(name);
        edit->SetInputType(type);
        edit->SetButtonVisible(true);
        edit->setFixedSize(220, 20);
        layout->addWidget(edit);
        return edit;
    };
    TvxEdit* due = makeEdit("Due", TInputType::itDate);
    due->SetButtonGlyph(bgCalendar);
    TvxEdit* at = makeEdit("At", TInputType::itTime);
    at->SetButtonGlyph(bgDropDown);
    TvxEdit* kind = makeEdit("Kind", TInputType::itString);
    kind->SetButtonGlyph(bgDropDown);
    kind->SetAllowedValues({"1;Alpha", "2;Beta", "3;Gamma"});
    auto* beside = new QPushButton("Beside", &window);
    beside->setGeometry(300, 20, 100, 200);
    int besideClicks = 0;
    QObject::connect(beside, &QPushButton::clicked, [&] { ++besideClicks; });
    layout->addStretch();

    window.show();
    check(QTest::qWaitForWindowExposed(&window, 5000), "the window is shown");
    xdotool({"windowfocus", "--sync", QString::number(window.winId())});
    window.activateWindow();
    due->Editor()->setFocus();
    check(waitFor([&] { return QApplication::focusWidget() == due->Editor(); }), "the date edit has the focus");
    shot(&window, "edits");

    // Date: F5, a click on a day.
    due->SetText("10.01.2024");
    pressKey("F5");
    auto* calendar = qobject_cast<TvxCalendar*>(due->DropDownPicker());
    check(calendar && waitFor([&] { return calendar->isVisible(); }), "F5 opens the calendar");
    check(QApplication::focusWidget() == due->Editor(), "the date edit keeps the focus while the calendar is open");
    if (calendar) {
        shot(DropDownForm(), "calendar");
        pressKey("Right");
        check(calendar->Date() == EncodeDate(2024, 1, 11), "Right moves the calendar a day");
        const QRect cell = calendar->CellRect(calendar->Offset() + 20 - 1);
        clickAt(calendar->mapToGlobal(cell.center()));
    }
    check(waitFor([&] { return !IsDropDownFormOpen(); }), "a click on a day closes the calendar");
    check(due->Text() == "20.01.2024", "the day clicked is the date: " + due->Text());
    check(QApplication::focusWidget() == due->Editor(), "the date edit has the focus after the click");

    // Time: Tab to it, F5, Down and Enter.
    pressKey("Tab");
    check(waitFor([&] { return QApplication::focusWidget() == at->Editor(); }), "Tab goes to the time edit");
    at->SetText("10:30");
    pressKey("F5");
    auto* times = qobject_cast<TvxListBox*>(at->DropDownPicker());
    check(times && waitFor([&] { return times->isVisible(); }), "F5 opens the times list");
    if (times) {
        check(times->currentRow() == 21, "the list opens at 10:30");
        shot(DropDownForm(), "times");
    }
    pressKey("Down");
    pressKey("Return");
    check(waitFor([&] { return !IsDropDownFormOpen(); }), "Enter closes the times list");
    check(at->Text() == "11:00", "Enter chose the time: " + at->Text());
    check(QApplication::focusWidget() == at->Editor(), "the time edit keeps the focus after Enter");

    // Values: F5, a click on an item; then F5 and a click beside the popup.
    pressKey("Tab");
    check(waitFor([&] { return QApplication::focusWidget() == kind->Editor(); }), "Tab goes to the values edit");
    pressKey("F5");
    auto* values = qobject_cast<TvxListBox*>(kind->DropDownPicker());
    check(values && waitFor([&] { return values->isVisible(); }), "F5 opens the values list");
    if (values) {
        shot(DropDownForm(), "values");
        clickAt(values->viewport()->mapToGlobal(values->visualItemRect(values->item(2)).center()));
    }
    check(waitFor([&] { return !IsDropDownFormOpen(); }), "a click on an item closes the list");
    check(kind->Text() == "Gamma", "the item clicked is the text: " + kind->Text());
    check(kind->GetValue() == "3", "its value is 3");
    check(QApplication::focusWidget() == kind->Editor(), "the values edit keeps the focus after the click");

    pressKey("F5");
    check(waitFor([&] { return IsDropDownFormOpen() && DropDownForm()->isVisible(); }), "F5 opens the list again");
    clickAt(beside->mapToGlobal(QPoint(50, 150)));
    check(waitFor([&] { return !IsDropDownFormOpen(); }), "a click beside the popup closes it");
    check(besideClicks == 0, "the click that closed the popup did not reach the button beside it");
    check(QApplication::focusWidget() == kind->Editor(), "the values edit still has the focus");
    check(kind->Text() == "Gamma", "closing by a click changes nothing");

    clickAt(beside->mapToGlobal(QPoint(50, 150)));
    check(waitFor([&] { return besideClicks == 1; }), "with no popup the button works again");

    return run.Finish();
}
