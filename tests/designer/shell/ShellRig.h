#pragma once
// The designer's main window offscreen with private settings folders, no
// network, every box, dialog and modal window scripted, and a preview that
// records instead of showing a window.

#include "designer/shell/DataModule.h"
#include "designer/shell/MainForm.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/ScriptedWindows.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TControl;
class TvxrBand;
class TvxrLabel;
class TvxrReport;

using lm::test::TPrivateSettings;

class ShellRig
{
public:
    explicit ShellRig(const QStringList& arguments = QStringList());
    // beforeStart runs in the private settings before the window is made
    // (to write the per-user ini, say).
    ShellRig(const QStringList& arguments, const std::function<void()>& beforeStart);
    // The designer's per-user ini, also before the window exists.
    static QString IniFileName();
    ~ShellRig();

    TMainForm& Form() { return *FForm; }
    TDataModule1& DataModule() { return *FDataModule; }
    lm::test::TScriptedMessages& Messages() { return FMessages; }
    lm::test::TScriptedDialogs& Dialogs() { return FDialogs; }
    lm::test::TScriptedModalRunner& Runner() { return FRunner; }
    QString Folder() const { return FFiles.path(); }
    QString File(const QString& name) const { return FFiles.filePath(name); }
    // Called by each preview instead of the preview window.
    std::function<void(TvxrReport* report)> OnPreview;
    int Previews = 0;

    // Places a band (palette, then a click on the page) and a label on it.
    TvxrBand* PlaceBand(int y = 10);
    TvxrLabel* PlaceLabel(TControl* band, QPoint pos);
    // An object of the palette's class, placed by a click on the band.
    TControl* PlaceObject(const QString& className, TControl* band, QPoint pos);
    QWidget* View(const TControl* control) const;
    // Saves under a name (Save on an untitled report asks for one).
    void SaveAs(const QString& path);
    static QByteArray ReadAll(const QString& path);

private:
    TPrivateSettings FSettings;
    QTemporaryDir FFiles;
    lm::test::TScriptedMessages FMessages;
    lm::test::TScriptedDialogs FDialogs;
    lm::test::TScriptedModalRunner FRunner;
    std::unique_ptr<TDataModule1> FDataModule;
    std::unique_ptr<TMainForm> FForm;
    QString FFolderBefore;
};
