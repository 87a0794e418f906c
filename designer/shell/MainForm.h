#pragma once
// TMainForm: the designer program's main window, a report designer window
// that keeps reports in ".lm" files: New, Open (also a file named on the
// command line and the recent files), Save with a backup, Preview with the
// prompt for variables, the grid settings, help, the About box and the
// new-version notice.

#include "designer/window/DesignForm.h"

#include <QStringList>

class TDataModule1;
class TLumariReport;
class TNewVersionNotice;
class TvxRecentFiles;

// Installs the windows the designer's main window asks for through hooks:
// "Set Variables" before a preview of a report with prompted variables.
void InstallDesignerDialogs();

class TMainForm : public TvxrDesignForm
{
    Q_OBJECT

public:
    // arguments: the command line without the program.
    TMainForm(TDataModule1* dataModule, const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    TDataModule1* DataModule() const { return FDataModule; }
    TLumariReport* LumariReport() const;
    TvxRecentFiles* MainRecentFiles() const { return FMainRecent; }
    TNewVersionNotice* pNewVersion() const { return FNotice; }
    QAction *acDatasets, *acVariables, *acInputForm, *acProperties, *acSettings;

    // The per-user ini: <user settings>/LumariReports/<program>.ini.
    QString GetIniFileName() const override;
    static QString TitleText() { return QStringLiteral("Lumari Reports"); }
    // The folder of the designer's settings under the user's settings folder.
    static QString SettingsFolder();

    void OpenReport(const QString& path);
    void UpdateCaption();
    void LoadGridSettings();
    void RecentFileClick(QAction* sender);

    void acNewExecute() override;
    void acOpenExecute() override;
    void acPreviewExecute() override;
    void acHelpExecute() override;
    void acAboutExecute() override;
    void acSettingsExecute();
    // Opens "Input Form Designer" over the report.
    void acInputFormExecute();

    // The help file beside the program.
    static QString HelpFileName();

protected:
    void SaveReport() override;
    bool UseRecentFiles() const override { return false; }
    void UpdateRunActions() override;
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;

private:
    TDataModule1* FDataModule;
    QStringList FArguments;
    TvxRecentFiles* FMainRecent = nullptr;
    TNewVersionNotice* FNotice;
    bool FMainShown = false;
};
