// The new-version check and the package download against a small HTTP
// server on loopback: a page, a 404, a slow body, a closed port.

#include "designer/shell/CheckVersion.h"
#include "designer/shell/NewVersionNotice.h"
#include "engine/base/FileUtils.h"
#include "engine/base/GeneralUtils.h"
#include "tests/designer/shell/ShellRig.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Answers every request with one response; the body may come slowly.
class THttpStub : public QObject
{
public:
    // With chunk 0 the whole body is written at once. Otherwise a timer writes chunk bytes every
    // delayMs milliseconds.
    explicit THttpStub(QByteArray body, int status = 200, int chunk = 0, int delayMs = 0)
        : FBody(std::move(body)), FStatus(status), FChunk(chunk), FDelay(delayMs)
    {
        // Port 0 lets the system pick a free port, and Url reads it back later.
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] { Accept(); });
    }
    QString Url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
    }
    QByteArray UserAgent;
    int Requests = 0;

private:
    QTcpServer FServer;
    QByteArray FBody;
    int FStatus;
    int FChunk;
    int FDelay;

    void Accept()
    {
        QTcpSocket* socket = FServer.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray request = socket->readAll();
            // A read is answered only when it holds the blank line that ends the request header.
            if (!request.contains("\r\n\r\n"))
                return;
            ++Requests;
            for (const QByteArray& line : request.split('\n'))
                if (line.toLower().startsWith("user-agent:"))
                    UserAgent = line.mid(11).trimmed();
            // Every status other than 200 is sent with the reason "Not Found".
            const QByteArray reason = FStatus == 200 ? "OK" : "Not Found";
            // Content-Length always gives the full body size, even when the body arrives in
            // pieces.
            socket->write("HTTP/1.1 " + QByteArray::number(FStatus) + ' ' + reason + "\r\nContent-Length: " +
                          QByteArray::number(FBody.size()) + "\r\nConnection: close\r\n\r\n");
            if (FChunk <= 0) {
                socket->write(FBody);
                socket->disconnectFromHost();
                return;
            }
            // The timer is a child of the socket, so it dies with it. The offset lives in a
            // shared_ptr because the copied lambda must keep it between timeouts.
            auto* timer = new QTimer(socket);
            auto offset = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, offset] {
                // Stops writing once the client has gone, for example after an aborted download.
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    return;
                }
                socket->write(FBody.mid(*offset, FChunk));
                *offset += FChunk;
                // A 1 MiB body in 64 KiB pieces takes 16 writes. The 16th brings the offset to
                // 1048576, which is not less than the size, so the stub stops and disconnects.
                if (*offset >= FBody.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            timer->start(FDelay);
        });
    }
};

QString ClosedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    // The port was free a moment ago and nothing listens on it now, so connecting to this URL
    // normally fails.
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

struct TCheckResult
{
    bool done = false;
    bool isNew = false;
    QString error;
    QString page;
};

TCheckResult RunCheck(const QString& url)
{
    QObject context;
    TCheckResult result;
    // The thread is a child of context, so it is released when RunCheck returns.
    auto* thread = new TCheckNewVersionThread(&context);
    thread->URL = url;
    thread->OnCompare = [](TCheckNewVersionThread* t, bool& isNew) {
        isNew = IsNewVersionAnnounced(t->PageText, QStringLiteral("3.1.0.90"));
    };
    // Captures result by reference. Only callbacks that arrive while RunCheck is still polling are
    // seen.
    thread->OnDone = [&](TCheckNewVersionThread* t) {
        result.done = true;
        result.isNew = t->IsNew;
        result.error = t->ErrorText;
        result.page = t->PageText;
    };
    thread->Start();
    // Polls up to 1000 times at 10 ms each, so it gives up after about ten seconds.
    for (int i = 0; i < 1000 && !result.done; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(result.done);
    return result;
}

} // namespace

TEST(VersionCheck, TheAnnouncedVersionDecides)
{
    struct Case
    {
        const char* page;
        bool isNew;
    };
    const Case cases[] = {
        {"<p>Lumari Reports (3.1.0.90) is out</p>", false},
        {"<p>Lumari Reports (3.1.0.91)</p>", true},
        {"<p>Lumari Reports (3.0.0.1)</p>", true},
        {"Lumari Reports (3.1.0.90) and later Lumari Reports (4.0.0.0)", false},   // the first counts
        {"no marker here", false},
        {"Lumari Reports (3.1.0.91 without its bracket", false},
        {"lumari reports (9.9.9.9)", false},   // the marker's case matters
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewVersionAnnounced(QString::fromLatin1(c.page), QStringLiteral("3.1.0.90")), c.isNew) << c.page;
    // AnnouncedVersion returns the text between the marker's brackets.
    EXPECT_EQ(AnnouncedVersion(QStringLiteral("x Lumari Reports (1.2) y")), QStringLiteral("1.2"));
}

TEST(VersionCheck, FetchesThePageWithItsUserAgent)
{
    THttpStub server("<html>Lumari Reports (3.1.0.91)</html>");
    const TCheckResult r = RunCheck(server.Url());
    EXPECT_TRUE(r.isNew);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.page, QStringLiteral("<html>Lumari Reports (3.1.0.91)</html>"));
    EXPECT_EQ(server.UserAgent, QByteArray("Mozilla/4.0"));
}

TEST(VersionCheck, FailuresAnnounceNothing)
{
    THttpStub missing("Lumari Reports (9.0.0.0)", 404);
    // Both a 404 and a refused connection must give error text and never announce a new version.
    for (const QString& url : {missing.Url(), ClosedPortUrl()}) {
        const TCheckResult r = RunCheck(url);
        EXPECT_FALSE(r.isNew) << url.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << url.toStdString();
    }
}

TEST(VersionCheck, AddressesAreHttpsOnly)
{
    TPrivateSettings settings;
    // Only an https address with a host passes unchanged. Every other address becomes an empty
    // string.
    EXPECT_EQ(HttpsOnly(QStringLiteral("https://example.org/v.html")), QStringLiteral("https://example.org/v.html"));
    EXPECT_EQ(HttpsOnly(QStringLiteral("http://example.org/v.html")), QString());
    EXPECT_EQ(HttpsOnly(QStringLiteral("ftp://example.org/x")), QString());
    EXPECT_EQ(HttpsOnly(QStringLiteral("https:///nohost")), QString());
    // The download address comes from the environment and passes the same https filter.
    qputenv("LUMARI_DOWNLOAD_URL", "http://example.org/p.zip");
    EXPECT_EQ(DownloadUrl(), QString());
    qputenv("LUMARI_DOWNLOAD_URL", "https://example.org/p.zip");
    EXPECT_EQ(DownloadUrl(), QStringLiteral("https://example.org/p.zip"));
    qputenv("LUMARI_NEW_VERSION_URL", "");
    EXPECT_EQ(NewVersionUrl(), QString());
}

TEST(VersionCheck, DownloadReportsProgressThenDoneOnce)
{
    const QByteArray body(1024 * 1024, 'z');
    // 1 MiB in 64 KiB pieces every 5 ms, so progress is reported many times before done.
    THttpStub server(body, 200, 64 * 1024, 5);
    QTemporaryDir dir;
    QObject context;
    int progress = 0, done = 0;
    bool progressAfterDone = false;
    qint64 lastPosition = 0, total = 0;
    QString error = QStringLiteral("unset");
    auto* thread = new TDownloadThread(&context);
    thread->URL = server.Url(QStringLiteral("/package.zip"));
    thread->FileName = dir.filePath(QStringLiteral("package.zip"));
    thread->OnProgress = [&](TDownloadThread* t) {
        ++progress;
        // Records whether any progress report arrives after done.
        progressAfterDone |= done > 0;
        lastPosition = t->Position;
        total = t->Total;
    };
    thread->OnDone = [&](TDownloadThread* t) {
        ++done;
        error = t->ErrorText;
    };
    thread->Start();
    QTRY_VERIFY_WITH_TIMEOUT(done == 1, 20000);
    // Waits a little longer so that a second done, or a late progress report, would still be
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(done, 1);
    EXPECT_GT(progress, 1);
    EXPECT_FALSE(progressAfterDone);
    EXPECT_EQ(lastPosition, body.size());
    EXPECT_EQ(total, body.size());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("package.zip"))).size(), body.size());
}

TEST(VersionCheck, NoticeShowsDownloadsAndOpensThePackage)
{
    TPrivateSettings settings;
    lm::test::TScriptedDialogs dialogs;
    QTemporaryDir dir;
    THttpStub page("Lumari Reports (0.0.0.1)");
    // 200 KiB in 50 KiB pieces every 2 ms.
    THttpStub package(QByteArray(200 * 1024, 'p'), 200, 50 * 1024, 2);
    THttpStub missing("", 404);
    TNewVersionNotice notice;
    notice.show();
    notice.StartCheck(page.Url());
    QTRY_VERIFY_WITH_TIMEOUT(!notice.CheckRunning(), 10000);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.lblNewVersion()->text(), TNewVersionNotice::NoticeText());

    // A failed download: the text comes back, no file is left.
    const QString target = dir.filePath(QStringLiteral("LumariReports.zip"));
    notice.SetDownloadUrl(missing.Url());
    // Answers the save-file question that the click on the label raises.
    dialogs.AnswerFileName(target);
    QTest::mouseClick(notice.lblNewVersion(), Qt::LeftButton);
    EXPECT_EQ(notice.lblNewVersion()->text(), QStringLiteral("Downloading..."));
    QTRY_VERIFY_WITH_TIMEOUT(!notice.DownloadRunning(), 10000);
    EXPECT_EQ(notice.lblNewVersion()->text(), TNewVersionNotice::NoticeText());
    EXPECT_FALSE(notice.ProgressBar1()->isVisible());
    EXPECT_TRUE(notice.isVisible());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(dialogs.OpenedDocuments().isEmpty());
    // Exactly one question was asked: the save dialog, with zip as its default extension.
    ASSERT_EQ(dialogs.Questions().size(), 1u);
    EXPECT_EQ(dialogs.Questions()[0].Options.DefaultExt, QStringLiteral("zip"));

    // A complete one is opened with the desktop and the notice goes.
    notice.SetDownloadUrl(package.Url());
    dialogs.AnswerFileName(target);
    QTest::mouseClick(notice.lblNewVersion(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!notice.DownloadRunning(), 10000);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(QFileInfo(target).size(), 200 * 1024);
    EXPECT_EQ(dialogs.OpenedDocuments(), QStringList({target}));
}

TEST(VersionCheck, NoNoticeWithoutANewVersionAndCloseHides)
{
    // Announces the running executable's own file version, so the check finds nothing new and the
    // notice stays hidden.
    THttpStub same(("Lumari Reports (" + GetFileVersion(AppExeName(), 4) + ")").toUtf8());
    TNewVersionNotice notice;
    notice.StartCheck(same.Url());
    QTRY_VERIFY_WITH_TIMEOUT(!notice.CheckRunning(), 10000);
    EXPECT_TRUE(notice.isHidden());
    notice.show();
    QTest::mouseClick(notice.SpeedButton1(), Qt::LeftButton);
    EXPECT_TRUE(notice.isHidden());
}

TEST(VersionCheck, ClosingAbortsAWorkerAndNoReportArrives)
{
    // 1 MiB in 1 KiB pieces every 20 ms takes about 20 seconds, so the download is still running
    // when the notice is destroyed.
    THttpStub slow(QByteArray(1024 * 1024, 's'), 200, 1024, 20);
    lm::test::TScriptedDialogs dialogs;
    QTemporaryDir dir;
    auto notice = std::make_unique<TNewVersionNotice>();
    notice->SetDownloadUrl(slow.Url());
    dialogs.AnswerFileName(dir.filePath(QStringLiteral("p.zip")));
    notice->lblNewVersionClick();
    // The visible progress bar shows that the download is under way.
    QTRY_VERIFY_WITH_TIMEOUT(notice->ProgressBar1()->isVisibleTo(notice.get()), 10000);
    notice.reset();   // aborts and waits; a late report would find nothing
    QTest::qWait(100);
    // An aborted download must leave no file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p.zip"))));
}
