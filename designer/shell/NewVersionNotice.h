#pragma once
// The new-version notice of the designer's main window (pNewVersion): a
// bar under the tool bar, hidden until the version check announces a newer
// version. A click on its text asks where to save the package and
// downloads it with a progress bar; a complete download is opened with the
// desktop. The close button hides the bar. The notice owns the workers it
// starts: they are aborted when it goes, so no report reaches it after.

#include <QFrame>
#include <QPointer>

class QLabel;
class QProgressBar;
class QToolButton;
class TCheckNewVersionThread;
class TDownloadThread;

class TNewVersionNotice : public QFrame
{
    Q_OBJECT

public:
    explicit TNewVersionNotice(QWidget* parent = nullptr);
    ~TNewVersionNotice() override;

    QLabel* lblNewVersion() const { return FLabel; }
    QToolButton* SpeedButton1() const { return FClose; }
    QProgressBar* ProgressBar1() const { return FProgress; }
    // The file the package is saved to (the save dialog's name).
    const QString& PackageFileName() const { return FPackageFileName; }

    // Starts the check of url (nothing for an empty one).
    void StartCheck(const QString& url);
    // The package address a click downloads (empty: a click does nothing).
    void SetDownloadUrl(const QString& url) { FDownloadUrl = url; }
    // Ends the workers; no report follows.
    void AbortWorkers();
    bool CheckRunning() const { return !FCheck.isNull(); }
    bool DownloadRunning() const { return !FDownload.isNull(); }

    // The main window's handlers.
    void NewVersionChecked(TCheckNewVersionThread* thread);
    void lblNewVersionClick();
    void DownloadProgress(TDownloadThread* thread);
    void DownloadDone(TDownloadThread* thread);
    void SpeedButton1Click();

    static QString NoticeText() { return QStringLiteral("New version available. Click here to download."); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* FLabel;
    QLabel* FPicture;
    QToolButton* FClose;
    QProgressBar* FProgress;
    QString FDownloadUrl;
    QString FPackageFileName;
    QPointer<TCheckNewVersionThread> FCheck;
    QPointer<TDownloadThread> FDownload;
};
