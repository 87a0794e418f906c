// Smoke test of "Set Variables" on a real X server (CTest runs it under
// xvfb-run, xcb platform). First a report with a designed form: an integer
// edit, a date edit whose calendar opens from its button, a combo box and a lookup
// edit whose "Find record" opens with Ctrl+F, filters by typing and chooses
// with Enter; OK writes the variables back. Then a report without a form:
// its variables are typed into the grid. Keys and clicks are real (xdotool);
// each step runs on a timer inside whichever dialog is modal then. A
// watchdog ends a hanging run with a failure. The report then exports a PDF
// that shows the values the form set.
//
// LM_SMOKE_SHOTS=<folder> also saves pictures of the dialogs.

#include "tests/support/SmokeRun.h"
#include "tests/support/XdoTool.h"
#include "tests/platform/pdf/PdfTools.h"
#include "tests/ui/grid/GridDb.h"
#include "tests/ui/validators/ValidatorTestSupport.h"

#include "data/connections/kinds/ConnectionKinds.h"
#include "data/report/LumariReport.h"
#include "engine/output/ReportExport.h"
#include "engine/pages/Printer.h"
#include "engine/datasets/Variables.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/DataSet.h"
#include "ui/controls/DropDownForm3.h"
#include "ui/grid/DBGrid.h"
#include "ui/inputform/InputControls.h"
#include "ui/inputform/InputForm.h"
#include "ui/inputform/InputFrame.h"
#include "ui/inputform/LookupForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

lm::test::TSmokeRun* gRun = nullptr;

void check(bool condition, const QString& what)
{
    gRun->Check(condition, what);
}

void pressKey(const QString& key)
{
    lm::test::XdoKey(key);
}

void typeText(const QString& text)
{
    lm::test::XdoType(text);
}

void clickAt(const QPoint& global)
{
    lm::test::XdoClickAt(global);
}

bool waitFor(const std::function<bool()>& condition)
{
    return lm::test::WaitFor(condition, 4000);
}

// Steps that run one after another on timers, each inside the modal loop
// that is running when its turn comes. A step that opens a modal dialog
// calls Continue() first: it does not return until the dialog closes, and
// the next step must run inside it.
class TSteps
{
public:
    void Add(std::function<void()> step) { FSteps.push_back(std::move(step)); }
    void Start() { Schedule(); }
    void Continue()
    {
        FContinued = true;
        Schedule();
    }

private:
    std::vector<std::function<void()>> FSteps;
    size_t FNext = 0;
    bool FContinued = false;
    void Schedule() { QTimer::singleShot(400, [this] { RunNext(); }); }
    void RunNext()
    {
        if (FNext >= FSteps.size())
            return;
        FContinued = false;
        FSteps[FNext++]();
        if (!FContinued)
            Schedule();
        FContinued = false;
    }
};

template <typename T>
T* ModalOf()
{
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

void focusWindow(QWidget* window)
{
    lm::test::XdoFocusWindow(window);
}

TvxrVariable* addVariable(TLumariReport& report, const QString& name, TvxrVariableType type, const QString& value)
{
    TvxrVariable* v = report.Variables()->Add();
    v->SetName(name);
    v->SetDataType(type);
    v->SetValue(value);
    v->SetPrompt(true);
    return v;
}

// A page that prints the variables the form set.
const char* const kPage = R"(object Form1: TForm
  object vxrPage1: TvxrPage
    PageSettings.PageSize = psA4
    object Band1: TvxrBand
      MMHeight = 400
      object Year1: TvxrVarLabel
        Variable = 'Year'
      end
      object City1: TvxrVarLabel
        MMLeft = 400
        Variable = 'City'
      end
      object Customer1: TvxrVarLabel
        MMLeft = 800
        Variable = 'Customer'
      end
    end
  end
end
)";

const char* const kForm = R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 336
  Height = 180
  Caption = 'Sales'
  ClientHeight = 146
  ClientWidth = 320
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object lmEdit1: TlmEdit
    Left = 8
    Top = 8
    Width = 81
    Height = 21
    TabOrder = 0
    InputType = itInteger
    Required = True
    Variable = 'Year'
    ButtonVisible = False
  end
  object lmEdit2: TlmEdit
    Left = 8
    Top = 40
    Width = 81
    Height = 21
    TabOrder = 1
    InputType = itDate
    Required = False
    Variable = 'Since'
    ButtonVisible = True
  end
  object lmComboBox1: TlmComboBox
    Left = 8
    Top = 72
    Width = 121
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    TabOrder = 2
    Items.Strings = (
      'Brno'
      'Praha')
    Variable = 'City'
    Required = False
    Use = vuItem
  end
  object lmEdit3: TlmEdit
    Left = 8
    Top = 104
    Width = 81
    Height = 21
    TabOrder = 3
    InputType = itInteger
    Required = False
    Variable = 'Customer'
    LookupTable = 'Customers'
    LookupKeyField = 'id'
    LookupResultField = 'name'
    LookupLabel = lmLabel1
    ButtonVisible = True
  end
  object lmLabel1: TlmLabel
    Left = 150
    Top = 108
    Width = 3
    Height = 13
  end
end
)";

} // namespace

int main(int argc, char** argv)
{
    lm::test::TSmokeRun run;
    gRun = &run;
    QApplication app(argc, argv);
    FormatSettingsScope locale(lm::test::EditLocale());
    RegisterConnections();
    RegisterInputControls();
    lm::test::GridDb db(lm::test::CustomersSchema());

    // ---- a designed form ----
    TLumariReport report(nullptr);
    TvxrVariable* year = addVariable(report, "Year", itInteger, "2024");
    TvxrVariable* since = addVariable(report, "Since", itDate, "15.03.2024");
    TvxrVariable* city = addVariable(report, "City", itString, "Brno");
    TvxrVariable* customer = addVariable(report, "Customer", itInteger, "1");
    TReportQuery* query = report.Queries()->Add();
    query->SetName("Customers");
    query->SetConnectionType("TConnectionSQLite");
    static_cast<TConnectionSQLite*>(query->Connection())->SetDatabaseName(db.FileName());
    query->SQL()->SetText("select name, id from customers order by id");
    TStringList lines;
    lines.SetText(QString::fromUtf8(kForm));
    report.SetInputForm(&lines);

    TSteps steps;
    auto line = [](const char* name) {
        TInputForm* form = ModalOf<TInputForm>();
        return form ? form->FormHost()->findChild<QLineEdit*>(name) : nullptr;
    };
    steps.Add([&] {
        TInputForm* form = ModalOf<TInputForm>();
        check(form != nullptr, "\"Set Variables\" shows the designed form");
        if (!form)
            return;
        focusWindow(form);
        check(waitFor([&] { return QApplication::focusWidget() == line("lmEdit1"); }), "the first edit has the focus");
        lm::test::TSmokeRun::Shot(form, "set-variables-form");
        pressKey("ctrl+a");
        typeText("2025");
        pressKey("Tab");
        check(waitFor([&] { return QApplication::focusWidget() == line("lmEdit2"); }), "Tab goes to the date");
        auto* button = form->FormHost()->findChild<QWidget*>("lmEdit2Button");
        check(button != nullptr, "the date edit has its \"...\" button");
        if (button)
            clickAt(button->mapToGlobal(button->rect().center()));
        check(waitFor([] { return IsDropDownFormOpen(); }), "the button opens the calendar");
        check(QApplication::focusWidget() == line("lmEdit2"), "the date edit keeps the focus");
        lm::test::TSmokeRun::Shot(DropDownForm(), "calendar");
        pressKey("Right");
        pressKey("Return");
        check(waitFor([] { return !IsDropDownFormOpen(); }), "Enter chooses the day");
        pressKey("Tab");
        pressKey("Down");
        pressKey("Tab");
        check(waitFor([&] { return QApplication::focusWidget() == line("lmEdit3"); }), "Tab goes to the lookup edit");
        steps.Continue();   // "Find record" runs modally: the next step works in it
        pressKey("ctrl+f");
    });
    steps.Add([&] {
        TLookupForm* lookup = ModalOf<TLookupForm>();
        check(lookup != nullptr && lookup->windowTitle() == "Find record", "Ctrl+F opens \"Find record\"");
        if (!lookup)
            return;
        focusWindow(lookup);
        check(waitFor([&] { return lookup->DataSet() && lookup->DataSet()->RecordCount() == 3; }), "it lists the customers");
        typeText("Ab");
        check(waitFor([&] { return lookup->DataSet() && lookup->DataSet()->RecordCount() == 1; }),
              "typing filters the records");
        lm::test::TSmokeRun::Shot(lookup, "find-record");
        pressKey("Return");
        check(waitFor([] { return ModalOf<TLookupForm>() == nullptr; }), "Enter chooses the record");
    });
    steps.Add([&] {
        TInputForm* form = ModalOf<TInputForm>();
        if (!form)
            return;
        check(line("lmEdit3") && line("lmEdit3")->text() == "3", "the chosen key is in the edit");
        auto* label = form->FormHost()->findChild<QLabel*>("lmLabel1");
        check(label && label->text() == "Abacus", "the lookup label shows the name");
        clickAt(form->OkButton()->mapToGlobal(form->OkButton()->rect().center()));
    });
    steps.Start();
    const bool accepted = ShowInputForm(&report);
    check(accepted, "OK closes the designed form");
    check(year->StoredValue().toString() == "2025", "Year is 2025: " + year->StoredValue().toString());
    check(since->GetValue().toDateTime() == EncodeDate(2024, 3, 16), "Since moved a day: " + since->StoredValue().toString());
    check(city->StoredValue().toString() == "Praha", "City is Praha: " + city->StoredValue().toString());
    check(customer->StoredValue().toString() == "3", "Customer is 3: " + customer->StoredValue().toString());

    // The report prints what the form set.
    InstallReportOutput();
    report.Printer()->SetFixedReferenceDpi(254, 254);
    report.Page()->SetText(QString::fromUtf8(kPage));
    QTemporaryDir pdfDir;
    const QString pdf = pdfDir.filePath("variables.pdf");
    ExportReportToPdf(&report, pdf);
    const QString printed = pdftools::PdfText(pdf).simplified();
    check(printed == "2025 Praha 3", "the exported PDF shows the variables: " + printed);

    // ---- the grid of variables ----
    TLumariReport plain(nullptr);
    TvxrVariable* count = addVariable(plain, "Count", itInteger, "5");
    TvxrVariable* name = addVariable(plain, "Name", itString, "");
    TSteps gridSteps;
    gridSteps.Add([&] {
        TInputForm* form = ModalOf<TInputForm>();
        check(form && !form->Frame()->isHidden(), "without a form the grid is shown");
        if (!form)
            return;
        focusWindow(form);
        check(waitFor([&] { return form->Frame()->EditingRow() == 0; }), "the first value is being edited");
        lm::test::TSmokeRun::Shot(form, "set-variables-grid");
        pressKey("ctrl+a");
        typeText("12");
        pressKey("Down");
        typeText("Ann");
        pressKey("Up");
        clickAt(form->OkButton()->mapToGlobal(form->OkButton()->rect().center()));
    });
    gridSteps.Start();
    check(ShowInputForm(&plain), "OK closes the grid");
    check(count->StoredValue().toString() == "12", "Count is 12: " + count->StoredValue().toString());
    check(name->StoredValue().toString() == "Ann", "Name is Ann: " + name->StoredValue().toString());
    return run.Finish();
}
