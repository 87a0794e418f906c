#pragma once
// The viewer's main window: the user opens a finished report file, fills in
// its prompted variables (in the report's designed input form, or else in
// the variable grid), picks a printer and previews or prints the report.
//
// The printer list comes from the page stores' printer system
// (DefaultPrinterSystem), so the program installs the system's printers and
// tests their own. The chosen printer is kept per user ("Settings",
// "Printer" in the ini of the application folder "LumariReports"), the
// window placement beside the program ("FormPlacement", "MainForm").

#include "engine/widgets/DialogProvider.h"
#include "viewer/ViewerCommandLine.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class TComponent;
class TForm;
class TFormBridge;
class TInputFrame;
class TLumariReport;
class TvxPrinter;

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    // Arguments: the command-line parameters after the program's name.
    explicit TMainForm(const QStringList& arguments = QStringList(), QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- controls as designed ----
    QToolBar* ToolBar1;
    QToolButton* btnOpen;
    QToolButton* btnPreview;
    QToolButton* btnPrint;
    QToolButton* btnExport;
    QWidget* Panel5;
    QComboBox* ePrinter;
    QWidget* Panel1;
    QLabel* lblFile;
    QWidget* Panel3;
    QPlainTextEdit* eDescription;
    QFrame* Panel4;
    QAction* acOpen;
    QAction* acPreview;
    QAction* acPrint;
    QAction* acExport;
    QAction* acExit;
    QAction* acAbout;
    QAction* acHelp;
    TFileDialogOptions OpenDialog1;

    // The product's name ("Lumari Reports").
    const QString& TitleText() const { return FTitle; }
    // The open report; nullptr until one was opened.
    TLumariReport* Report() const { return FReport.get(); }
    const QString& FileName() const { return FFileName; }
    // The report's designed input form and the widget that shows it (both
    // nullptr when the report has none).
    TForm* InputForm() const { return FInputForm; }
    QWidget* InputFormHost() const { return FInputFormHost; }
    // The variable grid (hidden unless the report prompts without a form).
    TInputFrame* InputFrame() const { return FInputFrame; }

    // Opens a report file. Everything is read into a new report first: a
    // file that cannot be read, or is no report, raises and leaves the
    // window, its report and the current folder as they were.
    void OpenReport(const QString& path);

    void acOpenExecute();
    void acPreviewExecute();
    void acPrintExecute();
    void acAboutExecute();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString FTitle;
    TViewerCommandLine FCommandLine;
    QString FFileName;
    std::unique_ptr<TvxPrinter> vxPrinter1;
    std::unique_ptr<TLumariReport> FReport;
    // The designed form's components belong to FInputFormOwner; the host
    // shows them through the bridge and goes before them.
    std::unique_ptr<TComponent> FInputFormOwner;
    TForm* FInputForm = nullptr;
    QWidget* FInputFormHost = nullptr;
    TInputFrame* FInputFrame;
    bool FShown = false;
    // "P" on the command line: preview at the first paint, then close.
    bool FPreviewWhenPainted = false;

    void CreateActions();
    void CreateControls();
    void CreateMenu();
    void FormShow();
    void FormClose();
    void FillPrinters();
    // Reads the printer list again, keeping the choice while it is there.
    void RefreshPrinters();
    // Lists the installed printers and selects the wanted one, else the
    // default, else the first.
    void ShowPrinters(const QString& wanted);
    void UpdateActions();
    void RunCommandLine();
    void PreviewAndClose();
    void ClearInputForm();
    void ShowInputForm(std::unique_ptr<TComponent> owner, TForm* form);
    void SizeToInputForm();
    void LoadInputValues();
    // Before every preview or print: the values typed in go to the
    // variables, the queries open and the chosen printer is selected.
    void PrepareRun(bool printing);
};
