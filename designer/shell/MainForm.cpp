/*
 * The designer program's main window over the data module's report. The constructor adds the
 * datasets, variables, properties, memory-table and input-form actions. FormCreate loads the
 * recent files and starts the version check. FormShow builds the first empty report and opens a
 * file named on the command line. OpenReport reads a file into a fresh report and host form before
 * the window takes them. SaveReport strips the internal variables while writing and adds an empty
 * one back after. The data module's OnReportChanged is bound here to rebind the code window, and
 * cleared in the destructor.
 */
#include "designer/shell/MainForm.h"

#include "designer/dialogs/DatasetsForm.h"
#include "designer/dialogs/MemTablesForm.h"
#include "designer/dialogs/ReportPropertiesForm.h"
#include "designer/dialogs/VariablesForm.h"

#include "data/connections/kinds/ConnectionKinds.h"
#include "data/report/LumariReport.h"
#include "designer/inputform/DesignerForm.h"
#include "designer/shell/CheckVersion.h"
#include "designer/shell/DataModule.h"
#include "designer/shell/NewVersionNotice.h"
#include "designer/shell/OptionsForm.h"
#include "designer/shell/ReportFile.h"
#include "designer/surface/DesignSurface.h"
#include "designer/surface/ReportDesigner.h"
#include "designer/window/CodeForm.h"
#include "designer/window/RecentFiles.h"
#include "engine/base/ExceptionBoundary.h"
#include "engine/base/FileUtils.h"
#include "engine/base/MessageBox.h"
#include "engine/datasets/Variables.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/widgets/ModalRunner.h"
#include "platform/classes/Strings.h"
#include "platform/classes/TextFile.h"
#include "platform/core/Exceptions.h"
#include "platform/streaming/ComponentText.h"
#include "ui/forms/AboutBox.h"
#include "ui/forms/VariablesPrompt.h"
#include "ui/inputform/InputForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

const QString kAppFolder = QStringLiteral("LumariReports");

// The hourglass for the life of a scope.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void InstallDesignerDialogs()
{
    // Routes the variables prompt through the input form and returns its result to whoever calls
    // the hook.
    SetVariablesPromptHandler([](TLumariReport* report) { return ShowInputForm(report); });
}

TMainForm::TMainForm(TDataModule1* dataModule, const QStringList& arguments, QWidget* parent)
    : TvxrDesignForm(dataModule->ReportDesigner(), parent), FDataModule(dataModule), FArguments(arguments)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString());
    OpenDialog1.DefaultExt = QStringLiteral("lm");
    OpenDialog1.Filter = QStringLiteral("Lumari Reports Files (*.lm)|*.lm");
    // Save shares Open's extension and filter, so files saved here are the ones Open lists.
    SaveDialog1.DefaultExt = OpenDialog1.DefaultExt;
    SaveDialog1.Filter = OpenDialog1.Filter;
    SaveDialog1.OverwritePrompt = true;
    OptionsMenu()->setTitle(QStringLiteral("&Tools"));
    acGrid->setVisible(false);
    FileMenu()->addSeparator();

    // Builds an action whose icon comes from the resources; for example, icon "datasets" gives
    // ":/designer/icons/datasets.svg". The window is its parent.
    const auto make = [this](const QString& name, const QString& caption, const QString& icon) {
        auto* a = new QAction(QIcon(QStringLiteral(":/designer/icons/%1.svg").arg(icon)), caption, this);
        a->setObjectName(name);
        return a;
    };
    // The dialogs for datasets, variables and the report's properties plug
    // in here (PlugAction); the input form's designer plugs into its action.
    acDatasets = make(QStringLiteral("acDatasets"), QStringLiteral("Data&sets"), QStringLiteral("datasets"));
    acVariables = make(QStringLiteral("acVariables"), QStringLiteral("&Variables"), QStringLiteral("variables"));
    acInputForm = make(QStringLiteral("acInputForm"), QStringLiteral("&Input Form"), QStringLiteral("inputform"));
    acInputForm->setToolTip(QStringLiteral("Input form"));
    acProperties = make(QStringLiteral("acProperties"), QStringLiteral("&Report Properties"), QStringLiteral("properties"));
    // Called each time an action runs, so a dialog gets the report adopted last rather than the
    // one present at construction. Its callback marks the design modified.
    const auto target = [this] {
        return TDesignTarget{LumariReport(), [this] { Designer()->SetModified(true); }};
    };
    PlugAction(acDatasets, [this, target] {
        ShowDatasetsForm(target(), this);
        // The queries open again as the report's datasets.
        LumariReport()->OpenDatasets();
    });
    PlugAction(acVariables, [this, target] { ShowVariablesForm(target(), this); });
    PlugAction(acProperties, [this, target] { ShowReportProperties(target(), this); });
    PlugAction(acMemDastasets, [this, target] { ShowMemTablesForm(target(), this); });
    PlugAction(acInputForm, [this] { acInputFormExecute(); });
    acSettings = new QAction(QStringLiteral("&Settings"), this);
    acSettings->setObjectName(QStringLiteral("acSettings"));
    connect(acSettings, &QAction::triggered, this, [this] { RunAction([this] { acSettingsExecute(); }); });
    EditMenu()->addSeparator();
    EditMenu()->addActions({acDatasets, acVariables, acInputForm, acProperties});
    OptionsMenu()->addAction(acSettings);

    FNotice = new TNewVersionNotice(this);
    TopPlace()->addWidget(FNotice);
    // Kept last, so the notice and the actions made above exist before the creation steps run;
    // FormCreate uses the notice.
    DoCreate();
}

TMainForm::~TMainForm()
{
    // Workers are stopped before the window goes. The handler is cleared so the data module no
    // longer calls a lambda that captures this window.
    FNotice->AbortWorkers();
    if (FDataModule->OnReportChanged)
        FDataModule->OnReportChanged = nullptr;
}

TLumariReport* TMainForm::LumariReport() const
{
    return FDataModule->Report();
}

QString TMainForm::SettingsFolder()
{
    return kAppFolder;
}

QString TMainForm::GetIniFileName() const
{
    // completeBaseName drops only the last suffix; for example, "designer.exe" gives
    // "designer.ini" in the settings folder.
    return AppDataPath(AppFolderName()) + QFileInfo(AppExeName()).completeBaseName() + QStringLiteral(".ini");
}

QString TMainForm::HelpFileName()
{
    return AppPath() + QStringLiteral("LumariReports.chm");
}

// ---- life of the window ----------------------------------------------------------------------

void TMainForm::FormCreate()
{
    TvxrDesignForm::FormCreate();
    // Both folder names are set before the recent files load, because GetIniFileName builds its
    // path from AppFolderName.
    SetReportsAppFolder(kAppFolder);
    SetAppFolderName(kAppFolder);
    FMainRecent = new TvxRecentFiles(this);
    FMainRecent->SetMaxItems(4);
    FMainRecent->OnMenuClick = [this](QAction* item) { RecentFileClick(item); };
    FMainRecent->LoadFromIni(GetIniFileName());
    FMainRecent->BuildMenu(FileMenu());
    RegisterConnections();
    FNotice->SetDownloadUrl(DownloadUrl());
    FNotice->StartCheck(NewVersionUrl());
}

void TMainForm::FormShow()
{
    // FormShow can run on each showing; the report is built only on the first.
    if (FMainShown)
        return;
    FMainShown = true;
    {
        WaitCursor wait;
        // Bound before RecreateReport so the code window also receives the very first report.
        FDataModule->OnReportChanged = [this](TLumariReport* report) { CodeForm()->BindReport(report, Designer()); };
        FDataModule->RecreateReport();
        TvxrDesignForm::FormShow();
        // A new report gets an empty ReportFile variable; OpenReport passes the path instead.
        FDataModule->AddReportFileVariable();
        NewDesign();
        LoadGridSettings();
        UpdateCaption();
    }
    // Only a single argument naming an existing file is opened: two arguments, or a folder, open
    // nothing. The path is made absolute before OpenReport changes the working folder.
    if (FArguments.size() == 1 && QFileInfo(FArguments.front()).isFile())
        RunAction([this] { OpenReport(QFileInfo(FArguments.front()).absoluteFilePath()); });
}

void TMainForm::FormClose()
{
    FNotice->AbortWorkers();
    TvxrDesignForm::FormClose();
    // The settings folder may not exist yet; mkpath creates it so SaveToIni can write.
    QDir().mkpath(AppDataPath(AppFolderName()));
    FMainRecent->SaveToIni(GetIniFileName());
}

void TMainForm::UpdateCaption()
{
    // For example, no file name gives "Lumari Reports Designer [Untitled]".
    const QString name = FileName().isEmpty() ? QStringLiteral("Untitled") : FileName();
    setWindowTitle(TitleText() + QStringLiteral(" Designer [") + name + QLatin1Char(']'));
}

void TMainForm::LoadGridSettings()
{
    const TGridSettings s = ReadGridSettings(GetIniFileName());
    Designer()->SetGridX(s.GridX);
    Designer()->SetGridY(s.GridY);
    Designer()->SetSnapToGrid(s.SnapToGrid);
}

void TMainForm::UpdateRunActions()
{
    TvxrDesignForm::UpdateRunActions();
    // FMainRecent is null until FormCreate has run, so the loop also stops then. Recent entries
    // are disabled while a report runs.
    for (int i = 0; FMainRecent && i < FMainRecent->Count(); ++i)
        if (QAction* item = FMainRecent->MenuItem(i))
            item->setEnabled(!Running());
}

// ---- files -----------------------------------------------------------------------------------

void TMainForm::acNewExecute()
{
    WaitCursor wait;
    // CheckSave comes first so a modified design can be saved before RecreateReport frees its
    // report.
    CheckSave();
    FDataModule->RecreateReport();
    FDataModule->AddReportFileVariable();
    NewDesign();
    SetFileName(QString());
    UpdateCaption();
}

void TMainForm::acOpenExecute()
{
    CheckSave();
    QString name;
    // A cancelled dialog opens nothing. An accepted name is made absolute because the working
    // folder changes during the open.
    if (DialogProvider().OpenFileName(OpenDialog1, name))
        OpenReport(QFileInfo(name).absoluteFilePath());
}

void TMainForm::RecentFileClick(QAction* sender)
{
    const QString path = TvxRecentFiles::PathOf(sender);
    // The path is read from the item before the action runs, since OpenReport rebuilds the recent
    // menu.
    RunAction([this, path] {
        CheckSave();
        OpenReport(path);
    });
}

namespace {
// A login cancelled while the report opens leaves its queries closed, as a
// wrong password does: the design opens, and a preview asks again.
void OpenDatasetsUnlessCancelled(TLumariReport& report)
{
    // Only EAbort is swallowed; any other error from opening the datasets still propagates and
    // fails the whole open.
    try {
        report.OpenDatasets();
    } catch (const EAbort&) {
    }
}
} // namespace

void TMainForm::OpenReport(const QString& path)
{
    WaitCursor wait;
    // Everything is read into a new report and a new host form first; only
    // when that succeeded does the window take them, so a file that fails
    // to open changes nothing.
    TLumariReport* previous = FDataModule->Report();
    // Saved because the datasets open with the report's folder as the current one; a failure puts
    // it back.
    const QString previousFolder = QDir::currentPath();
    std::unique_ptr<TLumariReport> report;
    std::unique_ptr<TvxrPageForm> hostForm;
    try {
        // Read whole: the report's text is parsed as it is, not split into
        // lines first.
        const QString text = LoadTextFile(path);
        report = NewDesignerReport();
        LoadRootFromText(report.get(), text, true);
        hostForm = std::make_unique<TvxrPageForm>(nullptr);
        // The page form is loaded only when the report holds page text. Otherwise hostForm stays
        // unused and a new design is started further down.
        if (report->Page()->Count() > 0) {
            LoadPageFromStrings(hostForm.get(), *report->Page());
            FindReportPage(hostForm.get());
        }
        QDir::setCurrent(QFileInfo(path).absolutePath());
        OpenDatasetsUnlessCancelled(*report);
    } catch (...) {
        QDir::setCurrent(previousFolder);
        report.reset();
        // Makes the previous report the last report again, since the failed one is gone.
        SetLastLumariReport(previous);
        // Rethrown with the window, its report and its file name unchanged.
        throw;
    }

    // From here the data module owns the report, and its ReportFile variable holds the full path.
    FDataModule->AdoptReport(std::move(report));
    FDataModule->AddReportFileVariable(path);
    LumariReport()->SetReportName(QFileInfo(path).fileName());
    SetFileName(path);
    if (LumariReport()->Page()->Count() > 0) {
        SetUntitled(false);
        Designer()->SetModified(false);
        Designer()->ClearSelection();
        // The host form moves into the designer here; on the other branch it is destroyed when the
        // function returns.
        Designer()->AdoptHostForm(std::move(hostForm));
        CodeForm()->SetLines(LumariReport()->Code()->ToStringList());
        FillComponentList();
        AttachPage();
        RememberPageAsRead();
    } else {
        // A report without a page opens on an empty one.
        NewDesign();
        SetUntitled(false);
    }
    // Cleared again on both branches, since NewDesign and the attach steps run after the first
    // clearing.
    Designer()->SetModified(false);
    UpdateCaption();
    FMainRecent->AddFile(path);
    FMainRecent->BuildMenu(FileMenu());
}

void TMainForm::SaveReport()
{
    // The pending inspector edit and the event references are settled before the hourglass,
    // because the reference check can ask a question.
    CommitInspectorEdit();
    CheckEventReferences();
    WaitCursor wait;
    // Read before SetUntitled(false): an untitled report gets no backup and is added to the recent
    // files.
    const bool newName = Untitled();
    const TDetachedPage detached(*this);
    struct Restore
    {
        TMainForm* form;
        ~Restore()
        {
            // Runs on every exit, including when writing throws, so the report always gets an
            // empty ReportFile variable back. Guarded keeps an error there from escaping the
            // destructor.
            Guarded([this] { form->FDataModule->AddReportFileVariable(); });
        }
    };

    TLumariReport* report = LumariReport();
    // Removed before writing so the full path is not stored in the file. Restore is declared after
    // this line, so it runs only once the removal has happened.
    FDataModule->RemoveReportFileVariable();
    const Restore restore{this};
    StoreDesignedPage();
    report->SetReportName(QFileInfo(FileName()).fileName());
    // The code window's lines are copied into a local list, which is passed to the report as its
    // code.
    TStringList code(CodeForm()->Lines());
    report->SetCode(&code);
    // The references kept by the author's "No" stay, in the file as in the
    // design; those answered with Yes were cleared by the question already.
    WriteReportFile(FileName(), ComponentTextToBytes(ComponentToText(report)), !newName);
    if (newName) {
        FMainRecent->AddFile(FileName());
        FMainRecent->BuildMenu(FileMenu());
    }
    Designer()->SetModified(false);
    SetSaved(true);
    SetUntitled(false);
    UpdateCaption();
}

// ---- preview, dialogs, help ------------------------------------------------------------------

void TMainForm::acPreviewExecute()
{
    TLumariReport* report = LumariReport();
    // A cancelled prompt ends the preview; a report without prompted variables goes straight on.
    if (HasPromptedVariables(report) && !PromptReportVariables(report))
        return;
    {
        WaitCursor wait;
        // The hourglass covers only the lookup check and is gone before the base preview starts.
        report->CheckVariableLookups();
    }
    TvxrDesignForm::acPreviewExecute();
}

void TMainForm::acInputFormExecute()
{
    // A modal form on the stack, freed when the method returns.
    TDesignerForm form(this);
    form.SetReport(LumariReport());
    form.SetReportDesigner(Designer());
    RunModal(form);
}

void TMainForm::acSettingsExecute()
{
    TOptionsForm options(GetIniFileName(), this);
    // Only an accepted dialog reloads the grid from the ini it has just written.
    if (RunModal(options) == QDialog::Accepted)
        LoadGridSettings();
}

void TMainForm::acHelpExecute()
{
    TvxrDesignForm::acHelpExecute();
    const QString help = HelpFileName();
    // A missing file is reported without trying to open it. The message shows the path with the
    // platform's separators.
    if (!QFileInfo::exists(help) || !DialogProvider().OpenDocument(help))
        ErrorMsg(QStringLiteral("Cannot open the help file %1.").arg(QDir::toNativeSeparators(help)));
}

void TMainForm::acAboutExecute()
{
    ShowAboutBox(TitleText() + QStringLiteral(" Designer"), QStringLiteral("https://lumarireports.example/"),
                 QStringLiteral("Lumari Reports on the web"), QStringLiteral("support@lumarireports.example"));
}
