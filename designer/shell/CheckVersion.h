#pragma once
// The designer's two workers: TCheckNewVersionThread fetches the product
// page and lets a comparison decide whether a newer version is announced;
// TDownloadThread downloads the new package with progress reports. Both run
// their transfer on a thread of their own (an HTTP client with the user
// agent "Mozilla/4.0") and report to the main thread: OnDone once at the
// end, OnProgress for every progress report before it. The reports are
// queued to a context object on the main thread, so none reaches a window
// that is gone; Abort ends a transfer early and sends no more reports.
//
// Start: make one, fill the members, Start(). The thread deletes itself
// once it ended and its last report was delivered.

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QEventLoop;

// What both workers share: the context their reports go to, the abort, and
// the event loop a transfer turns on the worker thread.
class TNetworkThread : public QThread
{
    Q_OBJECT

public:
    // Reports go to context's thread; they stop when context is destroyed.
    explicit TNetworkThread(QObject* context);
    ~TNetworkThread() override;

    void Start() { start(); }
    // Ends the transfer; no report follows. Safe from the main thread.
    void Abort();
    bool Aborted() const { return FAborted; }

protected:
    // Aborts and waits for the thread: each worker's destructor calls it
    // while its members still exist.
    void Stop();

    QPointer<QObject> FContext;
    std::atomic<bool> FAborted{false};
    std::atomic<QEventLoop*> FLoop{nullptr};
};

class TCheckNewVersionThread : public TNetworkThread
{
    Q_OBJECT

public:
    explicit TCheckNewVersionThread(QObject* context) : TNetworkThread(context) {}
    // The transfer ends before the members it uses go.
    ~TCheckNewVersionThread() override { Stop(); }

    QString URL;
    // Written by the worker before OnCompare and OnDone; read them only there.
    QString PageText;
    bool IsNew = false;
    QString ErrorText;
    // On the worker thread after a successful fetch; must not touch windows.
    std::function<void(TCheckNewVersionThread* thread, bool& isNew)> OnCompare;
    // On the main thread when the run ended.
    std::function<void(TCheckNewVersionThread* thread)> OnDone;

protected:
    void run() override;
};

class TDownloadThread : public TNetworkThread
{
    Q_OBJECT

public:
    explicit TDownloadThread(QObject* context) : TNetworkThread(context) {}
    // The transfer ends before the members it uses go.
    ~TDownloadThread() override { Stop(); }

    QString URL;
    QString FileName;
    // As of the last progress report (set on the main thread before
    // OnProgress runs).
    qint64 Position = 0;
    qint64 Total = 0;
    // Empty after success.
    QString ErrorText;
    std::function<void(TDownloadThread* thread)> OnProgress;
    std::function<void(TDownloadThread* thread)> OnDone;

protected:
    void run() override;

private:
    QString FError;   // the worker's own copy until OnDone
};

// ---- the main window's side ----------------------------------------------------------------

// The text between the first "Lumari Reports (" of the page and the next
// ")"; empty when the page has no such text.
QString AnnouncedVersion(const QString& pageText);
// True when the page announces a version other than currentVersion (an
// exact comparison); false when it announces none.
bool IsNewVersionAnnounced(const QString& pageText, const QString& currentVersion);
// The comparison callback: the program file's 4-part version against the page.
void CompareVersion(TCheckNewVersionThread* thread, bool& isNew);

// The addresses of the product page and of the package: LUMARI_NEW_VERSION_URL
// and LUMARI_DOWNLOAD_URL when set, else "NewVersionUrl" and "DownloadUrl" of
// section "Settings" in the ini beside the program, else the defaults. Only
// https addresses are used; any other counts as empty (no check, no
// download).
QString NewVersionUrl();
QString DownloadUrl();
// The https rule on its own: the address, or empty when it is not https.
QString HttpsOnly(const QString& url);
