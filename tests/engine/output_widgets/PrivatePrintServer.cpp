/*
 * Runs a cupsd of the tests' own, with its settings, spool and printer output in a temporary
 * folder. Start writes both settings files and gives the folders the jobs write to the user lp. It
 * then points this process (cupsSetServer) and the tools it starts (CUPS_SERVER) at the server's
 * socket, runs cupsd in the foreground and polls until lpstat answers. AddPrinter and Run drive
 * the command-line tools and keep the output of the last failure in FError. WaitUntilIdle,
 * JobStates and LatestJobAttribute ask the server through the CUPS API, so they rely on Start
 * having set the server first.
 */
#include "PrivatePrintServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace printtest {

namespace {

// cupsd and lpadmin often live in sbin folders outside a normal PATH. When nothing is found, the
// bare name is returned so that QProcess reports the failure.
QString PrintTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path.isEmpty() ? name : path;
}

bool WriteText(const QString& file, const QString& text)
{
    QFile f(file);
    // Returns false if the file can't be opened or fewer bytes were written than the UTF-8 text
    // holds.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// The server's jobs run as "lp": it must reach the folder and own the places
// it writes to.
bool GiveToLp(const QString& path)
{
    // Returns false when there is no lp user or group, or when chown fails, which it does without
    // the right to change owners.
    const passwd* user = getpwnam("lp");
    const group* grp = getgrnam("lp");
    return user && grp && ::chown(QFile::encodeName(path).constData(), user->pw_uid, grp->gr_gid) == 0;
}

} // namespace

bool TPrivatePrintServer::Start()
{
    if (!FDir.isValid()) {
        FError = QStringLiteral("no temporary folder for the print server");
        return false;
    }
    ::chmod(QFile::encodeName(FDir.path()).constData(), 0755);
    for (const char* sub : {"spool", "cache", "state", "log", "run", "out", "ppd"})
        if (!QDir(FDir.path()).mkpath(QString::fromLatin1(sub))) {
            FError = QStringLiteral("cannot make the print server's folders");
            return false;
        }
    // Only spool, cache and out go to lp: the job files, the server's cache and the file-device
    // output.
    for (const char* sub : {"spool", "cache", "out"})
        if (!GiveToLp(Path(QString::fromLatin1(sub)))) {
            FError = QStringLiteral("cannot give the print server's folders to the user lp");
            return false;
        }
    const QString files = QStringLiteral(
                              "ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                              "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                              "FileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n")
                              .arg(FDir.path());
    // Both locations allow everyone with no authentication, so lpadmin, cupsreject and similar
    // tools work without a password. PreserveJobHistory keeps finished jobs visible to JobStates.
    const QString server = QStringLiteral(
                               "Listen %1\nWebInterface No\nBrowsing No\nDefaultAuthType None\nLogLevel warn\n"
                               "PreserveJobHistory Yes\n"
                               "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                               "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n")
                               .arg(Socket());
    if (!WriteText(Path(QStringLiteral("cups-files.conf")), files) ||
        !WriteText(Path(QStringLiteral("cupsd.conf")), server)) {
        FError = QStringLiteral("cannot write the print server's settings");
        return false;
    }

    // Both are set before cupsd starts: the environment variable for the tools run later, and
    // cupsSetServer for this process's calls with CUPS_HTTP_DEFAULT.
    qputenv("CUPS_SERVER", QFile::encodeName(Socket()));
    cupsSetServer(QFile::encodeName(Socket()).constData());
    FServer.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so QProcess can watch and stop it. -c and -s name the two
    // settings files.
    FServer.start(PrintTool(QStringLiteral("cupsd")),
                  {QStringLiteral("-f"), QStringLiteral("-c"), Path(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                   Path(QStringLiteral("cups-files.conf"))});
    if (!FServer.waitForStarted(10000)) {
        FError = QStringLiteral("cupsd does not start: ") + FServer.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for up to 20 s. If cupsd exits meanwhile, its merged output becomes the
    // error.
    while (clock.elapsed() < 20000) {
        if (FServer.state() != QProcess::Running) {
            FError = QStringLiteral("cupsd ended at once: ") + QString::fromLocal8Bit(FServer.readAll());
            return false;
        }
        // The socket file can exist before the scheduler answers, so lpstat -r must also succeed.
        if (QFile::exists(Socket()) && Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}))
            return true;
        QThread::msleep(50);
    }
    FError = QStringLiteral("cupsd does not answer on ") + Socket();
    return false;
}

void TPrivatePrintServer::Stop()
{
    if (FServer.state() == QProcess::NotRunning)
        return;
    // The server gets 10 s to end after terminate before it is killed.
    FServer.terminate();
    if (!FServer.waitForFinished(10000)) {
        FServer.kill();
        FServer.waitForFinished(5000);
    }
}

bool TPrivatePrintServer::Run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(PrintTool(tool), args);
    // Fails on a timeout after 30 s, a crash or a non-zero exit. FError then holds the command
    // line and its merged output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        FError = tool + QLatin1Char(' ') + args.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

QString TPrivatePrintServer::OutputFile(const QString& output) const
{
    return Path(QStringLiteral("out/") + output);
}

bool TPrivatePrintServer::AddPrinter(const QString& name, const QString& driver, const QString& output,
                                     const QStringList& options)
{
    // -E enables the printer and makes it accept jobs; -v sends its output to a file under out/.
    QStringList args{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("file://") + OutputFile(output)};
    args << (driver.startsWith(u'/') ? QStringLiteral("-P") : QStringLiteral("-m")) << driver;
    for (const QString& o : options)
        args << QStringLiteral("-o") << o;
    return Run(QStringLiteral("lpadmin"), args);
}

bool TPrivatePrintServer::WaitUntilIdle(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        cups_job_t* jobs = nullptr;
        // Only a count of zero active jobs ends the wait early.
        const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(active, jobs);
        if (active == 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

QStringList TPrivatePrintServer::JobStates() const
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    QStringList states;
    for (int i = 0; i < count; ++i) {
        // Pending, held and processing jobs all count as "active".
        switch (jobs[i].state) {
        case IPP_JSTATE_COMPLETED: states << QStringLiteral("completed"); break;
        case IPP_JSTATE_ABORTED: states << QStringLiteral("aborted"); break;
        case IPP_JSTATE_CANCELED: states << QStringLiteral("canceled"); break;
        case IPP_JSTATE_STOPPED: states << QStringLiteral("stopped"); break;
        default: states << QStringLiteral("active"); break;
        }
    }
    cupsFreeJobs(count, jobs);
    return states;
}

QString TPrivatePrintServer::LatestJobAttribute(const char* name) const
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int latest = 0;
    // The newest job is the one with the highest id. With no jobs at all the result is an empty
    // string.
    for (int i = 0; i < count; ++i)
        latest = std::max(latest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    if (latest == 0)
        return QString();
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(latest);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    // Only the named attribute is requested, for example "media" or "sides".
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, name);
    // cupsDoRequest frees the request, so only the response is deleted here.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString value;
    if (ipp_attribute_t* attr = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
        char text[1024];
        // The value is formatted as text, such as "A4" or "two-sided-long-edge", and cut to fit
        // 1024 bytes.
        ippAttributeString(attr, text, sizeof text);
        value = QString::fromUtf8(text);
    }
    ippDelete(response);
    return value;
}

} // namespace printtest
