#pragma once
// The viewer's main window offscreen: private settings folders, test
// printers, every box and dialog scripted, and a preview that records
// instead of showing a window. The ini the window writes beside the test
// program is removed afterwards.

#include "engine/output/PrintJob.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/ScriptedWindows.h"
#include "viewer/FViewer.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TvxrReport;

// Report files for the tests, written into a folder.
namespace viewerfiles {
// Variables Customer (prompted) and Hidden (not); two pages, the first
// showing Customer; a description.
QByteArray PromptReport();
// No prompted variable and no input form.
QByteArray PlainReport();
// A designed input form (560 x 330, aqua) with an edit for Customer at
// (100, 20).
QByteArray FormReport();
} // namespace viewerfiles

class ViewerRig
{
public:
    // Printers "First" and "Second" (the default, 300 dpi) unless a test
    // passes other ones (nullptr: none installed).
    explicit ViewerRig(std::shared_ptr<IPrinterSystem> printers = TestPrinters());
    ~ViewerRig();

    static std::shared_ptr<TRecordingPrinterSystem> TestPrinters();

    // Creates and shows the main window with those parameters (and waits
    // until it is on the screen unless told not to).
    TMainForm& Start(const QStringList& arguments = QStringList(), bool waitExposed = true);
    TMainForm& Form() { return *FForm; }
    bool Started() const { return bool(FForm); }
    void Close();

    TRecordingPrinterSystem* Recorder() const;
    lm::test::TScriptedMessages& Messages() { return FMessages; }
    lm::test::TScriptedDialogs& Dialogs() { return FDialogs; }
    lm::test::TScriptedModalRunner& Runner() { return FRunner; }
    QString File(const QString& name) const { return FFiles.filePath(name); }
    QString Write(const QString& name, const QByteArray& text) const;
    // The texts of the window's printer list, in order.
    static QStringList PrinterItems(const TMainForm& form);
    // Ini files the window reads and writes.
    static QString UserIni();
    static QString ProgramIni();

    // Called by each preview instead of the preview window.
    std::function<void(TvxrReport* report)> OnPreview;
    int Previews = 0;

private:
    lm::test::TPrivateSettings FSettings;
    QTemporaryDir FFiles;
    std::shared_ptr<IPrinterSystem> FPrinters;
    std::shared_ptr<IPrinterSystem> FPrintersBefore;
    lm::test::TScriptedMessages FMessages;
    lm::test::TScriptedDialogs FDialogs;
    lm::test::TScriptedModalRunner FRunner;
    std::unique_ptr<TMainForm> FForm;
    QString FFolderBefore;
};
