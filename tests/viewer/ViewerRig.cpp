/*
 * Gives the viewer tests a rig around one TMainForm and the report files they open. The
 * constructor installs the chosen printer system and a preview handler globally, and the
 * destructor closes the form before restoring the earlier system, handler and current folder, so
 * each rig must outlive any form it starts. The preview handler only counts opened previews in
 * Previews and passes the report to OnPreview, so tests inspect a preview without showing one. The
 * viewerfiles functions build report texts that share one two-page layout and differ in their
 * variables, description and an optional input form.
 */
#include "tests/viewer/ViewerRig.h"

#include "engine/base/FileUtils.h"
#include "engine/pages/PrinterSystem.h"
#include "engine/report/Report.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace viewerfiles {

namespace {

// A page of two bands: the first shows the customer, the second starts the
// second page.
const char* const TwoPages = R"(  Page.Strings = (
    'object Form1: TForm'
    '  object vxrPage1: TvxrPage'
    '    PageSettings.PageSize = psA4'
    '    Title = ''Customers'''
    '    object Band1: TvxrBand'
    '      MMHeight = 100'
    '      object CustomerLabel: TvxrVarLabel'
    '        MMLeft = 0'
    '        MMTop = 0'
    '        MMWidth = 800'
    '        MMHeight = 60'
    '        Variable = ''Customer'''
    '      end'
    '    end'
    '    object Band2: TvxrBand'
    '      Top = 100'
    '      MMHeight = 100'
    '      BreakPage = True'
    '      object Closing: TvxrLabel'
    '        MMLeft = 0'
    '        MMTop = 0'
    '        MMWidth = 800'
    '        MMHeight = 60'
    '        Caption = ''The end'''
    '      end'
    '    end'
    '  end'
    'end')
)";

// A report of the two pages with its variables (the items of the
// collection), its description and what follows it.
QByteArray ReportText(const char* variables, const char* description, const char* rest = "")
{
    // For example, ReportText("X", "D") gives the Report header, "Variables = <X>", the page
    // strings, "Description = 'D'" and a closing "end"; rest is inserted just before that end.
    return QByteArray("object Report: TLumariReport\n  Variables = <") + variables + ">\n" + TwoPages
        + "  Description = '" + description + "'\n" + rest + "end\n";
}

} // namespace

// Customer is asked for, with 'Nobody' as its start value, while Hidden has Prompt = False and is
// never asked.
QByteArray PromptReport()
{
    return ReportText(R"(
    item
      Name = 'Customer'
      Value = 'Nobody'
    end
    item
      Name = 'Hidden'
      Value = 'x'
      Prompt = False
    end)",
        "Customer summary on two pages");
}

// Its only variable has Prompt = False, so no value is asked for.
QByteArray PlainReport()
{
    return ReportText(R"(
    item
      Name = 'Customer'
      Value = 'Fixed'
      Prompt = False
    end)",
        "Nothing to ask");
}

QByteArray FormReport()
{
    // The InputForm's edit is bound to the Customer variable, so the report asks for its value in
    // its own form.
    return ReportText(R"(
    item
      Name = 'Customer'
      Value = 'Initial'
    end)",
        "Asks in its own form", R"(  InputForm.Strings = (
    'object Form1: TForm'
    '  Left = 0'
    '  Top = 0'
    '  Width = 560'
    '  Height = 330'
    '  Caption = ''Customer'''
    '  ClientHeight = 296'
    '  ClientWidth = 552'
    '  Color = clAqua'
    '  Font.Charset = DEFAULT_CHARSET'
    '  Font.Color = clWindowText'
    '  Font.Height = -11'
    '  Font.Name = ''MS Sans Serif'''
    '  Font.Style = []'
    '  OldCreateOrder = False'
    '  PixelsPerInch = 96'
    '  TextHeight = 13'
    '  object lmLabel1: TlmLabel'
    '    Left = 8'
    '    Top = 24'
    '    Width = 80'
    '    Height = 13'
    '    Caption = ''&Customer:'''
    '  end'
    '  object lmEdit1: TlmEdit'
    '    Left = 100'
    '    Top = 20'
    '    Width = 200'
    '    Height = 21'
    '    TabOrder = 0'
    '    Variable = ''Customer'''
    '  end'
    'end')
)");
}

} // namespace viewerfiles

// A null system is replaced by a TNoPrinterSystem, so the global default is never null while the
// rig lives; the previous default and the current folder are kept for the destructor.
ViewerRig::ViewerRig(std::shared_ptr<IPrinterSystem> printers)
    : FPrinters(printers ? std::move(printers) : std::make_shared<TNoPrinterSystem>())
    , FPrintersBefore(DefaultPrinterSystem())
    , FFolderBefore(QDir::currentPath())
{
    // Deleting the program ini lets each rig start without settings left by an earlier test.
    QFile::remove(ProgramIni());
    SetDefaultPrinterSystem(FPrinters);
    // The handler captures this, so the destructor clears it before the rig is gone.
    SetReportPreviewHandler([this](TvxrReport* report) {
        ++Previews;
        if (OnPreview)
            OnPreview(report);
    });
}

ViewerRig::~ViewerRig()
{
    // LM_SMOKE_SHOTS=<folder> keeps a picture of each test's window.
    const QString shots = qEnvironmentVariable("LM_SMOKE_SHOTS");
    // A picture is taken only when the variable is set and a form is still visible, named after
    // the running test.
    if (!shots.isEmpty() && FForm && FForm->isVisible())
        FForm->grab().save(shots + QStringLiteral("/viewer-")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
            + QStringLiteral(".png"));
    // The form is closed and destroyed while the rig's printer system and preview handler are
    // still installed.
    Close();
    SetReportPreviewHandler(nullptr);
    SetDefaultPrinterSystem(FPrintersBefore);
    QFile::remove(ProgramIni());
    QDir::setCurrent(FFolderBefore);
}

std::shared_ptr<TRecordingPrinterSystem> ViewerRig::TestPrinters()
{
    auto system = std::make_shared<TRecordingPrinterSystem>();
    TTestPrinterSystem::TPrinter first;
    first.Name = QStringLiteral("First");
    system->AddPrinter(first);
    TTestPrinterSystem::TPrinter second;
    second.Name = QStringLiteral("Second");
    second.DpiX = second.DpiY = 300;
    system->AddPrinter(second);
    system->SetDefaultPrinter(1);
    return system;
}

// Assigning FForm destroys a form from an earlier Start; waiting for exposure checks that the
// window is really on screen before the test drives it.
TMainForm& ViewerRig::Start(const QStringList& arguments, bool waitExposed)
{
    FForm = std::make_unique<TMainForm>(arguments);
    FForm->show();
    if (waitExposed)
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    return *FForm;
}

void ViewerRig::Close()
{
    // Without a form this does nothing, so calling Close before the destructor is harmless.
    if (!FForm)
        return;
    FForm->close();
    FForm.reset();
}

TRecordingPrinterSystem* ViewerRig::Recorder() const
{
    return dynamic_cast<TRecordingPrinterSystem*>(FPrinters.get());
}

QStringList ViewerRig::PrinterItems(const TMainForm& form)
{
    QStringList items;
    for (int i = 0; i < form.ePrinter->count(); ++i)
        items << form.ePrinter->itemText(i);
    return items;
}

// Truncate replaces an earlier file of the same name; the path is returned even if opening fails,
// which only marks the test as failed.
QString ViewerRig::Write(const QString& name, const QByteArray& text) const
{
    const QString path = File(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path;
}

QString ViewerRig::UserIni()
{
    return AppDataIniFileName(QStringLiteral("LumariReports"));
}

QString ViewerRig::ProgramIni()
{
    return DefaultIniFileName();
}
