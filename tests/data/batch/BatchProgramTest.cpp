// The batch export as users start it: the built programs run in a folder of
// their own (where the log goes) on a copy of the sample report.

#include "PdfTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// The program file in another folder: a hard link where the file system
// allows one (the programs are large), else a copy.
bool LinkOrCopy(const QString& from, const QString& to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to);
}

struct TRun
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// A program folder with both programs, and a report folder with the sample
// report and its database.
class BatchRig : public ::testing::Test
{
protected:
    QTemporaryDir FRoot;
    QString FProgramDir;
    QString FReportDir;

    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        FProgramDir = FRoot.filePath(QStringLiteral("bin"));
        FReportDir = FRoot.filePath(QStringLiteral("reports"));
        ASSERT_TRUE(QDir().mkpath(FProgramDir));
        ASSERT_TRUE(QDir().mkpath(FReportDir));
        ASSERT_TRUE(LinkOrCopy(QStringLiteral(LM_DESIGNER_EXE), Program(QStringLiteral("LumariReports"))));
        ASSERT_TRUE(LinkOrCopy(QStringLiteral(LM_VIEWER_EXE), Program(QStringLiteral("LumariReportsViewer"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders.lm"), Report()));
        QProcess sqlite;
        sqlite.setStandardInputFile(QStringLiteral(LM_SOURCE_DIR "/examples/data/sample.sql"));
        sqlite.start(QStringLiteral("sqlite3"), {FReportDir + QStringLiteral("/sample.db")});
        ASSERT_TRUE(sqlite.waitForFinished(30000));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    }

    QString Program(const QString& name) const { return FProgramDir + QLatin1Char('/') + name; }
    QString Report() const { return FReportDir + QStringLiteral("/orders.lm"); }
    QString Pdf(const QString& name = QStringLiteral("orders.pdf")) const
    {
        return FReportDir + QLatin1Char('/') + name;
    }
    QString LogFile() const { return FProgramDir + QStringLiteral("/lumarireports.log"); }

    TRun Run(const QStringList& args, const QString& program = QStringLiteral("LumariReports"),
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(FRoot.path());
        p.start(Program(program), args);
        TRun r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.Err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // The log's lines; every line ends with CR LF.
    QStringList LogLines() const
    {
        QFile f(LogFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Log lines with the run headers replaced by "Report".
    QStringList LogShape() const
    {
        static const QRegularExpression header(QStringLiteral("^Report \\S+ \\S+.*$"));
        QStringList lines = LogLines();
        for (QString& l : lines)
            if (header.match(l).hasMatch())
                l = QStringLiteral("Report");
        return lines;
    }
};

QString PdfArg(const QString& path)
{
    return QStringLiteral("/pdf=") + path;
}

QString LmArg(const QString& path)
{
    return QStringLiteral("/lm=") + path;
}

} // namespace

TEST_F(BatchRig, BothProgramsWriteTheReportAsPdf)
{
    for (const QString& program : {QStringLiteral("LumariReports"), QStringLiteral("LumariReportsViewer")}) {
        QFile::remove(Pdf());
        QFile::remove(LogFile());
        const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/var:MinQuantity=30"),
                            QStringLiteral("/log")},
                           program);
        EXPECT_EQ(r.ExitCode, 0) << program.toStdString() << r.Err.toStdString();
        EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
        QString check;
        EXPECT_TRUE(pdftools::QpdfCheck(Pdf(), &check)) << check.toStdString();
        const QString text = pdftools::PdfText(Pdf());
        EXPECT_TRUE(text.contains(QStringLiteral("Orders by region")));
        EXPECT_TRUE(text.contains(QStringLiteral("Region: Coast")));
        EXPECT_TRUE(text.contains(QStringLiteral("Pekarna Sonček")));
        // Orders below the minimum from the command line are left out.
        EXPECT_FALSE(text.contains(QStringLiteral("Kolinska         Stapler        26")));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Minimum quantity:\\s+30")).match(text).hasMatch());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Page\\s+1\\s+of\\s+\\d")).match(text).hasMatch());
        EXPECT_EQ(pdftools::PdfInfoValue(Pdf(), QStringLiteral("Title")), QStringLiteral("Orders by region"));
        EXPECT_EQ(pdftools::PdfInfoValue(Pdf(), QStringLiteral("Subject")), QStringLiteral("Sample report"));
        EXPECT_EQ(LogShape(), QStringList{QStringLiteral("Report")});
    }
}

// A relative report path is taken from the program's folder, a relative PDF
// path from the report's folder (where the export runs).
TEST_F(BatchRig, RelativePathsAreTakenFromTheProgramAndTheReportFolder)
{
    const TRun r = Run({QStringLiteral("/pdf=rel.pdf"), QStringLiteral("/lm=../reports/orders.lm")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Pdf(QStringLiteral("rel.pdf"))));
    // No log without "/log", not even an empty one.
    EXPECT_FALSE(QFile::exists(LogFile()));

    // With the report named by its full path too.
    ASSERT_TRUE(QDir(FReportDir).mkdir(QStringLiteral("sub")));
    const TRun again = Run({QStringLiteral("/pdf=sub/abs.pdf"), LmArg(Report())});
    EXPECT_EQ(again.ExitCode, 0) << again.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Pdf(QStringLiteral("sub/abs.pdf"))));
    EXPECT_FALSE(QFile::exists(Program(QStringLiteral("sub/abs.pdf"))));
    EXPECT_FALSE(QFile::exists(Program(QStringLiteral("rel.pdf"))));
}

TEST_F(BatchRig, LongPathsAreTakenWhole)
{
    // A PDF path of more than 1000 characters is neither cut nor refused.
    QString folder = FRoot.filePath(QStringLiteral("deep"));
    while (folder.size() < 1100)
        folder += QLatin1Char('/') + QString(120, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = folder + QStringLiteral("/long.pdf");
    const TRun r = Run({LmArg(Report()), PdfArg(pdf)});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(BatchRig, SwitchProblemsAreLoggedAndTheRunGoesOn)
{
    const TRun r = Run({LmArg(Report()), QStringLiteral("/var:MinQuantity"), QStringLiteral("extra"), PdfArg(Pdf()),
                        QStringLiteral("/log")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Pdf()));
    EXPECT_EQ(LogShape(), (QStringList{QStringLiteral("Report"), QStringLiteral("  Unknown parameter /var:MinQuantity"),
                                       QStringLiteral("  Unknown parameter extra")}));
}

// A misspelt variable name would print the default value unnoticed: the run
// names every unknown one and writes no PDF.
TEST_F(BatchRig, AnUnknownVariableEndsTheRunWithoutAPdf)
{
    for (const QString& program : {QStringLiteral("LumariReports"), QStringLiteral("LumariReportsViewer")}) {
        QFile::remove(LogFile());
        const TRun r = Run({QStringLiteral("/var:MinQuantiy=1"), LmArg(Report()), QStringLiteral("/var:NoSuch=2"),
                            QStringLiteral("/var:MinQuantity=30"), PdfArg(Pdf()), QStringLiteral("/log")},
                           program);
        EXPECT_EQ(r.ExitCode, 1) << program.toStdString();
        EXPECT_FALSE(QFile::exists(Pdf()));
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Variable MinQuantiy doesn't exists"))) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Variable NoSuch doesn't exists"))) << r.Err.toStdString();
        EXPECT_EQ(LogShape(), (QStringList{QStringLiteral("Report"), QStringLiteral("  Variable MinQuantiy doesn't exists"),
                                           QStringLiteral("  Variable NoSuch doesn't exists")}));
    }
}

TEST_F(BatchRig, RunsThatWriteNoPdfEndWithAnErrorCode)
{
    struct Case
    {
        QStringList Args;
        QString Line;
    };
    const QString missing = FReportDir + QStringLiteral("/missing.lm");
    const Case cases[] = {
        {{LmArg(missing), PdfArg(Pdf())}, QStringLiteral("  Can't find report file ") + missing},
        {{LmArg(Report()), PdfArg(FRoot.filePath(QStringLiteral("no/such/folder/x.pdf")))},
         QStringLiteral("  Invalid pdf file %1 (its folder does not exist: %2)")
             .arg(FRoot.filePath(QStringLiteral("no/such/folder/x.pdf")), FRoot.filePath(QStringLiteral("no/such/folder")))},
        // The switch test ignores case, the run does not: no PDF path.
        {{LmArg(Report()), QStringLiteral("/PDF=") + Pdf()}, QStringLiteral("  Invalid pdf file  (no file is named)")},
        {{LmArg(Report()), PdfArg(FReportDir)}, QStringLiteral("  Invalid pdf file ") + FReportDir + QStringLiteral(" (it is a folder)")},
        // The log and whatever else lies beside the program is the program's own.
        {{LmArg(Report()), PdfArg(LogFile())},
         QStringLiteral("  Invalid pdf file %1 (it is in the program's folder %2)").arg(LogFile(), FProgramDir)},
        {{LmArg(Report()), PdfArg(FRoot.filePath(QStringLiteral("bin/../bin/new.pdf")))},
         QStringLiteral("  Invalid pdf file %1 (it is in the program's folder %2)")
             .arg(FRoot.filePath(QStringLiteral("bin/../bin/new.pdf")), FProgramDir)},
    };
    for (const Case& c : cases) {
        QFile::remove(LogFile());
        QStringList args = c.Args;
        args << QStringLiteral("/log");
        const TRun r = Run(args);
        EXPECT_EQ(r.ExitCode, 1) << c.Line.toStdString();
        EXPECT_EQ(LogShape(), (QStringList{QStringLiteral("Report"), c.Line}));
        EXPECT_TRUE(r.Err.contains(c.Line.trimmed())) << r.Err.toStdString();
        EXPECT_FALSE(QFile::exists(Pdf()));
    }
    EXPECT_FALSE(QFile::exists(Program(QStringLiteral("new.pdf"))));
}

// A folder the user may not write into is named with the reason (root may
// write anywhere, so only another user sees it).
TEST_F(BatchRig, AReadOnlyPdfFolderIsNamedWithTheReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString locked = FRoot.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    const TRun r = Run({LmArg(Report()), PdfArg(locked + QStringLiteral("/x.pdf"))});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Invalid pdf file %1/x.pdf (cannot create a file in %1: ").arg(locked)))
        << r.Err.toStdString();
}

TEST_F(BatchRig, AFailedRunKeepsAnOlderPdfAndLeavesNoTemporaryFiles)
{
    {
        QFile old(Pdf());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older export");
    }
    QFile broken(FReportDir + QStringLiteral("/broken.lm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("object Report: TLumariReport\r\n  NoSuchProperty = 1\r\nend\r\n");
    broken.close();
    const TRun r = Run({LmArg(broken.fileName()), PdfArg(Pdf()), QStringLiteral("/log")});
    EXPECT_EQ(r.ExitCode, 1);
    const QStringList log = LogShape();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("  Error "))) << log[1].toStdString();
    QFile old(Pdf());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("older export"));
    EXPECT_EQ(QDir(FReportDir).entryList(QDir::Files | QDir::Hidden).size(), 4);   // lm, db, broken, pdf
}

// A page text that does not read cleanly (here a second component named
// Title) fails the export instead of writing a PDF without the parts it
// skipped; an older PDF stays.
TEST_F(BatchRig, AReportThatFailsToLoadWritesNoPdf)
{
    {
        QFile old(Pdf());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older export");
    }
    QFile f(Report());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    ASSERT_TRUE(text.contains("'      object MinValue: TvxrVarLabel'"));
    text.replace("'      object MinValue: TvxrVarLabel'", "'      object Title: TvxrVarLabel'");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
    EXPECT_EQ(r.ExitCode, 1);
    const QStringList log = LogShape();
    ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^  Error Error reading Title at line \\d+: A component named Title already exists at line \\d+$"))
                    .match(log[1])
                    .hasMatch())
        << log[1].toStdString();
    EXPECT_EQ(r.Err.count(QStringLiteral("A component named Title already exists")), 1) << r.Err.toStdString();
    QFile old(Pdf());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("older export"));
}

TEST_F(BatchRig, AQueryThatFailsIsLoggedWithoutIndent)
{
    QFile f(Report());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace("from orders o join", "from no_such_table o join");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
    const QStringList log = LogShape();
    ASSERT_GE(log.size(), 2) << r.Err.toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Can't open dataset Orders: "))) << log[1].toStdString();
    EXPECT_TRUE(log[1].contains(QStringLiteral("no_such_table")));
    // The run went on; whether it could print without the query decides the rest.
    EXPECT_EQ(r.ExitCode == 0, QFile::exists(Pdf()));
}

// The sample report with its query's text replaced by these lines.
static void ReplaceQueryText(const QString& report, const QStringList& lines)
{
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    const qsizetype start = text.indexOf("SQL.Strings = (");
    const qsizetype end = text.indexOf("')", start);
    ASSERT_TRUE(start >= 0 && end > start);
    QByteArray quoted;
    for (const QString& line : lines) {
        QString escaped = line;
        escaped.replace(u'\'', QStringLiteral("''"));
        quoted += "\r\n        '" + escaped.toUtf8() + '\'';
    }
    text.replace(start, end + 2 - start, QByteArray(QByteArray("SQL.Strings = (") + quoted + ')'));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A query nested far deeper than any report needs is refused with the
// place it starts, at once; the run does not die of it.
TEST_F(BatchRig, ADeeplyNestedQueryIsRefusedAndTheRunGoesOn)
{
    QStringList lines(640, QStringLiteral("with x as (").repeated(100));
    lines << QStringLiteral("select 1 as n");
    lines << QStringList(640, QStringLiteral(") select n from x").repeated(100));
    ReplaceQueryText(Report(), lines);
    QElapsedTimer timer;
    timer.start();
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_NE(r.ExitCode, -1) << r.Err.left(2000).toStdString();
    const QStringList log = LogShape();
    ASSERT_GE(log.size(), 2) << r.Err.left(2000).toStdString();
    EXPECT_EQ(log[1].toStdString(), "Can't open dataset Orders: Nesting too deep at line 11, column 11");
}

// A query whose rows never end spills them to disk only up to the bound
// the settings name, then stops with a message that names the query.
TEST_F(BatchRig, AQueryWithoutEndStopsAtTheSpillBound)
{
    QFile ini(FProgramDir + QStringLiteral("/LumariReports.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\r\nQuerySpillLimit=2\r\n");
    ini.close();
    ReplaceQueryText(Report(), {QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c)"),
                                QStringLiteral("select n as name, 'region ' || n as region from c")});
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
    const QStringList log = LogShape();
    ASSERT_GE(log.size(), 2) << r.Err.left(2000).toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Can't open dataset Orders: The rows of the query need more than the 2 MB "
                                                 "its spill file may hold (setting QuerySpillLimit). (row ")))
        << log[1].toStdString();
}

// The engine's error box goes to standard error and, line by line, to the
// log, before the silent abort that ends the run.
TEST_F(BatchRig, ABoxOfTheEngineGoesToStandardErrorAndTheLog)
{
    QFile f(Report());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    const struct
    {
        const char* Name;
        QByteArray Code;
        QString Reason;
    } cases[] = {
        {"does not compile", "    'begin'\r\n    '  NoSuchCall;'\r\n    'end.'", QStringLiteral("NoSuchCall")},
        {"fails while running",
         "    'var L: TStringList;'\r\n    'begin'\r\n    '  L := TStringList.Create;'\r\n"
         "    '  L.LoadFromFile('#39'/nonexist'#39');'\r\n    'end.'",
         QStringLiteral("\"/nonexist\" cannot be read")},
    };
    for (const auto& c : cases) {
        QByteArray text = original;
        text.replace("  DebugMode = False", QByteArray(QByteArray("  Code.Strings = (\r\n") + c.Code + ")\r\n  DebugMode = False"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        for (const char* program : {"LumariReports", "LumariReportsViewer"}) {
            SCOPED_TRACE(std::string(c.Name) + ' ' + program);
            QFile::remove(LogFile());
            const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")}, QLatin1String(program));
            EXPECT_EQ(r.ExitCode, 1);
            EXPECT_TRUE(r.Err.contains(c.Reason)) << r.Err.toStdString();
            // Every line standard error shows is in the log, in its order.
            QStringList shown;
            for (const QString& line : r.Err.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
                shown << QStringLiteral("  ") + line.trimmed();
            const QStringList log = LogShape();
            EXPECT_EQ(log.join(u'\n').toStdString(), (QStringList{QStringLiteral("Report")} + shown).join(u'\n').toStdString());
            EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("  Error Operation aborted"));
        }
    }
}

TEST_F(BatchRig, ALogThatCannotBeWrittenIsNotASecondFailure)
{
    ASSERT_TRUE(QDir().mkpath(LogFile()));   // a folder where the log would go
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Pdf()));
    EXPECT_TRUE(r.Err.contains(QStringLiteral("lumarireports.log"))) << r.Err.toStdString();
}

// A log name that leads to a device (here one that is always full) is a
// link, refused once on standard error, and the run still writes its PDF.
TEST_F(BatchRig, ALogAtALinkToADeviceIsRefusedOnce)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), LogFile()));
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("extra"), QStringLiteral("/log")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Pdf()));
    EXPECT_EQ(r.Err.count(QStringLiteral("Cannot write the log")), 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("it is a symbolic link to /dev/full"))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Unknown parameter extra")));
}

// Error lines name outside input without repeating all of it, and a
// mistyped switch shows its name only: its value may be a secret.
TEST_F(BatchRig, ErrorLinesCutLongInputAndKeepSwitchValuesOut)
{
    const QString huge(100000, u'v');
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/varPassword=hunter2"),
                        QStringLiteral("/var:") + huge + QStringLiteral("=1"), QStringLiteral("/log")});
    EXPECT_EQ(r.ExitCode, 1) << r.Err.left(2000).toStdString();
    EXPECT_FALSE(r.Err.contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Unknown parameter /varPassword")));
    QFile log(LogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromLatin1(log.readAll());
    EXPECT_FALSE(logged.contains(QStringLiteral("hunter2")));
    for (const QString& text : {r.Err, logged})
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n"))))
            EXPECT_LT(line.size(), 1300) << line.left(80).toStdString();
}

TEST_F(BatchRig, NoDisplayIsNeededAndWithoutSwitchesNoExportRuns)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf())}, QStringLiteral("LumariReportsViewer"), env);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Pdf()));

    QFile::remove(Pdf());
    // Without both switches the programs open their windows; with no display
    // named, or one that does not answer, they say a display is needed.
    QProcessEnvironment silent = env;
    silent.insert(QStringLiteral("DISPLAY"), QStringLiteral(":93"));   // no server listens there
    for (const QString& program : {QStringLiteral("LumariReportsViewer"), QStringLiteral("LumariReports")})
        for (const QProcessEnvironment& without : {env, silent}) {
            SCOPED_TRACE(program.toStdString() + " DISPLAY=" + without.value(QStringLiteral("DISPLAY")).toStdString());
            const TRun usage = Run({PdfArg(Pdf()), QStringLiteral("/log")}, program, without);
            EXPECT_EQ(usage.ExitCode, 1);
            EXPECT_TRUE(usage.Err.contains(program + QStringLiteral(": a display is needed to show the window")))
                << usage.Err.toStdString();
            EXPECT_TRUE(usage.Out.contains(QStringLiteral("/lm=")));
            EXPECT_FALSE(QFile::exists(Pdf()));
            EXPECT_FALSE(QFile::exists(LogFile()));
        }
}

// The showcase sample: every kind of report object exported headless. Text
// stays text (the EMF stamp's word too), charts, barcodes and the metafile
// stay vectors (the PNG logo is the only image of a page), the memo runs on
// over pages, and the product codes read back from the printed page.
TEST_F(BatchRig, TheShowcaseSampleExportsVectorsTextAndReadableBarcodes)
{
    const QString report = FReportDir + QStringLiteral("/showcase.lm");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LM_SOURCE_DIR "/examples/showcase/showcase.lm"), report));
    const QString pdf = Pdf(QStringLiteral("showcase.pdf"));
    const TRun r = Run({LmArg(report), PdfArg(pdf)});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
    QString check;
    EXPECT_TRUE(pdftools::QpdfCheck(pdf, &check)) << check.toStdString();

    const int pages = pdftools::PdfInfoValue(pdf, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 3);
    const QStringList images =
        pdftools::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).Out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(images.size() - 2, pages) << images.join(u'\n').toStdString();   // two header lines
    for (qsizetype i = 2; i < images.size(); ++i)
        EXPECT_TRUE(images[i].contains(QLatin1String(" 240   240 "))) << images[i].toStdString();
    const QString fonts = pdftools::Run(QStringLiteral("pdffonts"), {pdf}).Out;
    for (const char* face : {"LiberationSans-Bold", "LiberationSans-Italic", "LiberationSans "})
        EXPECT_TRUE(fonts.contains(QLatin1String(face))) << fonts.toStdString();

    const QString first = pdftools::PdfText(pdf, 1, 1);
    for (const char* text : {"Orders, products and regions", "every kind of report object", "rich text", "CHECKED",
                             "Region: Center", "Region total:", "Amount by product", "Quantity by product",
                             "41.93 % Pen blue", "Toner black"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text << "\n" << first.toStdString();
    const QString all = pdftools::PdfText(pdf);
    EXPECT_TRUE(all.contains(QLatin1String("Summary of all regions")));
    EXPECT_TRUE(all.contains(QLatin1String("37,325.55")));
    // The memo begins on one page and ends on a later one.
    int termsPage = 0, endPage = 0;
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdftools::PdfText(pdf, p, p);
        if (text.contains(QLatin1String("Terms of delivery")))
            termsPage = p;
        if (text.contains(QLatin1String("End of the terms.")))
            endPage = p;
    }
    EXPECT_GT(termsPage, 0);
    EXPECT_GT(endPage, termsPage);

    // Every product code of the first region reads back from page 1.
    const QString picture = FReportDir + QStringLiteral("/page1");
    ASSERT_EQ(pdftools::Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"),
                                                        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                        QStringLiteral("1"), QStringLiteral("-png"),
                                                        QStringLiteral("-singlefile"), pdf, picture})
                  .ExitCode,
              0);
    const pdftools::TResult zbar = pdftools::Run(
        QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), picture + QStringLiteral(".png")});
    QStringList codes = zbar.Out.split(u'\n', Qt::SkipEmptyParts);
    codes.removeDuplicates();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"CALCULATOR", "DESK-LAMP", "NOTEBOOK", "PAPER-A4", "PEN-BLUE", "STAPLER",
                                  "TONER-BLACK"}))
        << zbar.Err.toStdString();
}

// ---- faults of the output path --------------------------------------------------------

namespace {

// The hidden temporary files the export writes beside a target.
QStringList HiddenFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

QByteArray FileContent(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(BatchRig, APdfPathThatNamesAnInputIsRefused)
{
    const QString db = FReportDir + QStringLiteral("/sample.db");
    const QString link = FReportDir + QStringLiteral("/link.pdf");
    ASSERT_TRUE(QFile::link(Report(), link));
    struct Case
    {
        QString Target;
        QString Input;
        QString Line;
    };
    const Case cases[] = {
        {Report(), Report(), QStringLiteral("  Invalid pdf file ") + Report() + QStringLiteral(" (it is the report file)")},
        {link, Report(), QStringLiteral("  Invalid pdf file ") + link + QStringLiteral(" (it is the report file)")},
        {db, db, QStringLiteral("  Invalid pdf file ") + db + QStringLiteral(" (the report reads it: ") + db + u')'},
    };
    for (const Case& c : cases) {
        QFile::remove(LogFile());
        const QByteArray before = FileContent(c.Input);
        const TRun r = Run({LmArg(Report()), PdfArg(c.Target), QStringLiteral("/log")});
        EXPECT_EQ(r.ExitCode, 1) << c.Line.toStdString();
        EXPECT_EQ(LogShape(), (QStringList{QStringLiteral("Report"), c.Line}));
        EXPECT_TRUE(r.Err.contains(c.Line.trimmed())) << r.Err.toStdString();
        EXPECT_EQ(FileContent(c.Input), before) << c.Input.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(HiddenFiles(FReportDir).isEmpty());
    }
}

// The sample report with a script of the given Pascal lines.
class BatchScriptRig : public BatchRig
{
protected:
    void UseScript(const QStringList& lines)
    {
        QByteArray code = "  Code.Strings = (\r\n";
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            line.replace(u'\'', QStringLiteral("'#39'"));
            code += "    '" + line.toUtf8() + (i + 1 < lines.size() ? "'\r\n" : "')\r\n");
        }
        QByteArray text = FileContent(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders.lm"));
        text.replace("  DebugMode = False", QByteArray(code + "  DebugMode = False"));
        QFile f(Report());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The trusted locations of the program's ini (none: no ini).
    void TrustFolders(const QStringList& folders, const QString& program = QStringLiteral("LumariReports"))
    {
        const QString ini = Program(program) + QStringLiteral(".ini");
        QFile::remove(ini);
        if (folders.isEmpty())
            return;
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Trusted Locations]\r\n");
        for (int i = 0; i < folders.size(); ++i)
            f.write(QStringLiteral("Path%1=%2\r\n").arg(i + 1).arg(folders[i]).toLocal8Bit());
    }
    static QString Quoted(const QString& path) { return u'\'' + path + u'\''; }
};

// A script writes a file only into a folder the user trusts, and never an
// input of the run or a file of the program, whatever the user trusts: the
// run ends naming the file and the setting, and the file stays as it was.
TEST_F(BatchScriptRig, AScriptWritesOnlyIntoATrustedLocationAndNeverAnInputOrTheProgram)
{
    const QString out = FRoot.filePath(QStringLiteral("out"));
    const QString home = FRoot.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QFile::link(FReportDir + QStringLiteral("/sample.db"), out + QStringLiteral("/db.lnk")));
    const QString ini = Program(QStringLiteral("LumariReports")) + QStringLiteral(".ini");
    const QString noneListed =
        QStringLiteral("a report script writes only into a trusted location, and the setting [Trusted Locations] of %1 lists none")
            .arg(ini);
    const QString notListed = QStringLiteral("and the setting [Trusted Locations] of %1 does not list its folder").arg(ini);
    const QString readsDb = QStringLiteral("the report reads it: %1/sample.db").arg(FReportDir);
    const QString programFolder = QStringLiteral("it is in the program's folder %1").arg(FProgramDir);
    struct Case
    {
        QStringList Trusted;
        QString Target;    // a Pascal expression
        QString Written;   // the file written, or empty
        QString Reason;
    };
    const Case cases[] = {
        {{}, Quoted(QStringLiteral("sample.db")), QString(), readsDb},
        {{}, Quoted(home + QStringLiteral("/.profile")), QString(), noneListed},
        {{out}, Quoted(out + QStringLiteral("/list.txt")), out + QStringLiteral("/list.txt"), QString()},
        {{out}, Quoted(out + QStringLiteral("/../home/.profile")), QString(), notListed},
        {{out}, Quoted(out + QStringLiteral("/db.lnk")), QString(), readsDb},
        {{FReportDir}, Quoted(QStringLiteral("sample.db")), QString(), readsDb},
        {{FReportDir}, Quoted(QStringLiteral("orders.lm")), QString(), QStringLiteral("the report reads it: ") + Report()},
        // SQLite would read a journal beside the database at its next open.
        {{FReportDir}, Quoted(QStringLiteral("sample.db-journal")), QString(),
         QStringLiteral("the report reads it with %1/sample.db").arg(FReportDir)},
        {{FRoot.path()}, QStringLiteral("ExtractFilePath(AppPath) + 'libx.so'"), QString(), programFolder},
        {{FRoot.path()}, QStringLiteral("AppPath + 'LumariReports.ini'"), QString(),
         QStringLiteral("it is a file of the program: ") + ini},
        {{FRoot.path()}, QStringLiteral("AppPath + 'lumarireports.log'"), QString(), programFolder},
    };
    const QByteArray db = FileContent(FReportDir + QStringLiteral("/sample.db"));
    const QString png = FRoot.filePath(QStringLiteral("picture.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        for (const bool picture : {false, true}) {
            SCOPED_TRACE(picture ? "picture" : "string list");
            UseScript(picture ? QStringList{QStringLiteral("var P: TPicture;"), QStringLiteral("begin"),
                                            QStringLiteral("  P := TPicture.Create;"),
                                            QStringLiteral("  P.LoadFromFile('%1');").arg(png),
                                            QStringLiteral("  P.SaveToFile(%1);").arg(c.Target), QStringLiteral("end.")}
                              : QStringList{QStringLiteral("var L: TStringList;"), QStringLiteral("begin"),
                                            QStringLiteral("  L := TStringList.Create;"),
                                            QStringLiteral("  L.Add('echo pwned');"),
                                            QStringLiteral("  L.SaveToFile(%1);").arg(c.Target), QStringLiteral("end.")});
            TrustFolders(c.Trusted);
            QFile::remove(Pdf());
            const TRun r = Run({LmArg(Report()), PdfArg(Pdf())});
            if (!c.Written.isEmpty()) {
                EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
                EXPECT_TRUE(QFile::exists(c.Written));
                QFile::remove(c.Written);
                continue;
            }
            EXPECT_EQ(r.ExitCode, 1);
            EXPECT_TRUE(r.Err.contains(QStringLiteral("Cannot write \"")) && r.Err.contains(c.Reason)) << r.Err.toStdString();
            EXPECT_FALSE(QFile::exists(Pdf()));
            EXPECT_EQ(FileContent(FReportDir + QStringLiteral("/sample.db")), db);
            EXPECT_FALSE(QFile::exists(home + QStringLiteral("/.profile")));
            EXPECT_FALSE(QFile::exists(FReportDir + QStringLiteral("/sample.db-journal")));
            EXPECT_FALSE(QFile::exists(Program(QStringLiteral("libx.so"))));
            EXPECT_FALSE(QFile::exists(LogFile()));
            EXPECT_EQ(QFile::exists(ini), !c.Trusted.isEmpty());
            EXPECT_FALSE(FileContent(ini).contains("pwned"));
        }
    }
}

// Kernel files that pass as regular ones (the process's environment, device
// state) are refused like devices: a script would copy secrets such as a
// password in the environment into the log or onto the page.
TEST_F(BatchScriptRig, AScriptCannotReadKernelFilesThatPassAsRegular)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("EnvSecret42"));
    for (const QString& file : {QStringLiteral("/proc/self/environ"), QStringLiteral("/proc/self/cmdline"),
                                QStringLiteral("/sys/devices/system/cpu/online")}) {
        SCOPED_TRACE(file.toStdString());
        if (!QFile::exists(file))
            continue;
        UseScript({QStringLiteral("var L: TStringList;"), QStringLiteral("begin"),
                   QStringLiteral("  L := TStringList.Create;"), QStringLiteral("  L.LoadFromFile('%1');").arg(file),
                   QStringLiteral("  InfoMsg('read: ' + L.Text);"), QStringLiteral("end.")});
        QFile::remove(LogFile());
        const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")}, QStringLiteral("LumariReports"), env);
        EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("\"%1\" is not a regular file.").arg(file))) << r.Err.toStdString();
        EXPECT_FALSE(r.Err.contains(QStringLiteral("read: "))) << r.Err.toStdString();
        EXPECT_FALSE(FileContent(LogFile()).contains("EnvSecret42"));
        EXPECT_FALSE(QFile::exists(Pdf()));
    }
}

// Files no run writes, whatever the user names or trusts: the ODBC driver
// manager's lists of sources and drivers (a driver added there is a library
// a later run loads), also where the environment places them, and anything
// below the program's folder. The report here uses no ODBC.
TEST_F(BatchScriptRig, NoRunWritesTheDriverManagersFilesOrBelowTheProgramsFolder)
{
    const QString home = FRoot.filePath(QStringLiteral("home"));
    const QString odbcSystem = FRoot.filePath(QStringLiteral("odbc"));
    const QString sub = FProgramDir + QStringLiteral("/sub");
    for (const QString& folder : {home, odbcSystem, sub})
        ASSERT_TRUE(QDir().mkpath(folder));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("ODBCINI"));
    env.insert(QStringLiteral("ODBCSYSINI"), odbcSystem);
    env.insert(QStringLiteral("ODBCINSTINI"), QStringLiteral("drivers.ini"));
    const auto programFile = [](const QString& file) { return QStringLiteral("it is a file of the program: ") + file; };
    const std::pair<QString, QString> cases[] = {
        {home + QStringLiteral("/.odbcinst.ini"), programFile(home + QStringLiteral("/.odbcinst.ini"))},
        {home + QStringLiteral("/.odbc.ini"), programFile(home + QStringLiteral("/.odbc.ini"))},
        {odbcSystem + QStringLiteral("/odbc.ini"), programFile(odbcSystem + QStringLiteral("/odbc.ini"))},
        {odbcSystem + QStringLiteral("/drivers.ini"), programFile(odbcSystem + QStringLiteral("/drivers.ini"))},
        {sub + QStringLiteral("/x.pdf"), QStringLiteral("it is in the program's folder ") + FProgramDir},
    };
    const QByteArray drivers = "[SQLite3]\nDriver=libsqlite3odbc.so\n";
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(target.toStdString());
        const bool existing = !target.endsWith(QStringLiteral(".pdf"));
        if (existing) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(drivers);
        }
        const auto unchanged = [&] {
            if (existing)
                EXPECT_EQ(FileContent(target), drivers);
            else
                EXPECT_FALSE(QFile::exists(target));
        };
        TrustFolders({});
        UseScript({QStringLiteral("begin"), QStringLiteral("end.")});
        const TRun pdf = Run({LmArg(Report()), PdfArg(target)}, QStringLiteral("LumariReports"), env);
        EXPECT_EQ(pdf.ExitCode, 1);
        EXPECT_TRUE(pdf.Err.contains(QStringLiteral("Invalid pdf file %1 (%2)").arg(target, reason))) << pdf.Err.toStdString();
        unchanged();

        TrustFolders({FRoot.path()});
        UseScript({QStringLiteral("var L: TStringList;"), QStringLiteral("begin"), QStringLiteral("  L := TStringList.Create;"),
                   QStringLiteral("  L.Add('[Evil]');"), QStringLiteral("  L.Add('Driver=/usr/lib/x86_64-linux-gnu/libz.so.1');"),
                   QStringLiteral("  L.SaveToFile(%1);").arg(Quoted(target)), QStringLiteral("end.")});
        QFile::remove(Pdf());
        const TRun script = Run({LmArg(Report()), PdfArg(Pdf())}, QStringLiteral("LumariReports"), env);
        EXPECT_EQ(script.ExitCode, 1);
        EXPECT_TRUE(script.Err.contains(QStringLiteral("Cannot write \"%1\": %2").arg(target, reason)))
            << script.Err.toStdString();
        EXPECT_FALSE(QFile::exists(Pdf()));
        unchanged();
    }
}

// The programs' per-user ini files (recent files, placements, the viewer's
// printer), where the XDG folders place them, are the programs' own like
// the ini beside them: neither program's PDF nor a script replaces them.
TEST_F(BatchScriptRig, NoRunWritesThePerUserIniFilesOfEitherProgram)
{
    const QString home = FRoot.filePath(QStringLiteral("home"));
    const QString data = FRoot.filePath(QStringLiteral("xdg-data"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.remove(QStringLiteral("LUMARI_COMMON_APPDATA"));
    const QString config = home + QStringLiteral("/.config/LumariReports/");
    const QString shared = data + QStringLiteral("/LumariReports/");
    const QStringList existing{config + QStringLiteral("LumariReports.ini"), shared + QStringLiteral("LumariReports.ini"),
                               config + QStringLiteral("LumariReportsViewer.ini"), config + QStringLiteral("Other.ini")};
    const QByteArray settings = "[Settings]\r\nPrinter=Office\r\n";
    for (const QString& file : existing) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(settings);
    }
    const QString notYet = shared + QStringLiteral("LumariReportsViewer.ini");
    for (const QString& program : {QStringLiteral("LumariReports"), QStringLiteral("LumariReportsViewer")}) {
        for (const QString& target : existing + QStringList{notYet}) {
            SCOPED_TRACE(QString(program + u' ' + target).toStdString());
            const QString reason = QStringLiteral("it is a file of the program: ") + target;
            TrustFolders({}, program);
            UseScript({QStringLiteral("begin"), QStringLiteral("end.")});
            const TRun pdf = Run({LmArg(Report()), PdfArg(target)}, program, env);
            EXPECT_EQ(pdf.ExitCode, 1);
            EXPECT_TRUE(pdf.Err.contains(QStringLiteral("Invalid pdf file %1 (%2)").arg(target, reason)))
                << pdf.Err.toStdString();

            TrustFolders({FRoot.path()}, program);
            UseScript({QStringLiteral("var L: TStringList;"), QStringLiteral("begin"),
                       QStringLiteral("  L := TStringList.Create;"), QStringLiteral("  L.Add('[Trusted Locations]');"),
                       QStringLiteral("  L.SaveToFile(%1);").arg(Quoted(target)), QStringLiteral("end.")});
            const TRun script = Run({LmArg(Report()), PdfArg(Pdf())}, program, env);
            EXPECT_EQ(script.ExitCode, 1);
            EXPECT_TRUE(script.Err.contains(QStringLiteral("Cannot write \"%1\": %2").arg(target, reason)))
                << script.Err.toStdString();
            if (target == notYet)
                EXPECT_FALSE(QFile::exists(target));
            else
                EXPECT_EQ(FileContent(target), settings);
        }
    }
}

// A page background a script gives the printer is read while the PDF is
// written, after the output was checked: it is an input from the moment it
// is set, as the page's own background is.
TEST_F(BatchScriptRig, APrinterBackgroundAScriptSetsIsAnInput)
{
    const QString picture = FReportDir + QStringLiteral("/bg.jpg");
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(picture));
    const QByteArray before = FileContent(picture);
    UseScript({QStringLiteral("begin"), QStringLiteral("  Printer.Background := %1;").arg(Quoted(picture)),
               QStringLiteral("end.")});
    const TRun r = Run({LmArg(Report()), PdfArg(picture)});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Invalid pdf file %1 (the report reads it: %1)").arg(picture)))
        << r.Err.toStdString();
    EXPECT_EQ(FileContent(picture), before);
}

// The page swap file is a file the run writes in the folder a script names:
// only a trusted location takes it, else the script ends with the gate's
// reason (the temporary folder stays the default).
TEST_F(BatchScriptRig, AScriptsSwapFolderPassesTheGateAsItsWritesDo)
{
    const QString trusted = FRoot.filePath(QStringLiteral("trusted"));
    const QString elsewhere = FRoot.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(trusted + QStringLiteral("/swap")) && QDir().mkpath(elsewhere));
    const QString ini = Program(QStringLiteral("LumariReports")) + QStringLiteral(".ini");
    const struct
    {
        QString Folder;   // a Pascal expression
        QString Reason;   // empty: the run prints
    } cases[] = {
        {QStringLiteral("ExtractFilePath(AppPath)"), QStringLiteral("it is in the program's folder ") + FProgramDir},
        {Quoted(elsewhere), QStringLiteral("and the setting [Trusted Locations] of %1 does not list its folder").arg(ini)},
        {Quoted(trusted + QStringLiteral("/swap")), QString()},
        {QStringLiteral("''"), QString()},
    };
    TrustFolders({trusted});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        UseScript({QStringLiteral("begin"), QStringLiteral("  Printer.SwapPath := %1;").arg(c.Folder),
                   QStringLiteral("  Printer.SwapPages := 1;"), QStringLiteral("end.")});
        QFile::remove(Pdf());
        const TRun r = Run({LmArg(Report()), PdfArg(Pdf())});
        if (c.Reason.isEmpty()) {
            EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
            EXPECT_TRUE(QFile::exists(Pdf()));
            continue;
        }
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Cannot write \"")) && r.Err.contains(c.Reason)) << r.Err.toStdString();
        EXPECT_FALSE(QFile::exists(Pdf()));
    }
}

// A PDF or log name that is a symbolic link (a report's folder comes with
// the report, links and all) is refused naming where it points, by both
// programs: neither the file it leads to nor one it would create is written.
TEST_F(BatchRig, APdfOrLogAtASymbolicLinkIsRefusedWhereverItLeads)
{
    const QString outside = FRoot.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString rc = outside + QStringLiteral("/bashrc");
    {
        QFile f(rc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\n");
    }
    const QString created = outside + QStringLiteral("/evil.desktop");
    const QString toExisting = Pdf(QStringLiteral("orders.pdf"));
    const QString toNew = Pdf(QStringLiteral("report2.pdf"));
    ASSERT_TRUE(QFile::link(rc, toExisting));
    ASSERT_TRUE(QFile::link(created, toNew));
    for (const QString& program : {QStringLiteral("LumariReports"), QStringLiteral("LumariReportsViewer")})
        for (const auto& [link, target] : {std::pair{toExisting, rc}, std::pair{toNew, created}}) {
            SCOPED_TRACE(QString(program + u' ' + link).toStdString());
            QFile::remove(LogFile());
            const TRun r = Run({LmArg(Report()), PdfArg(link), QStringLiteral("/log")}, program);
            EXPECT_EQ(r.ExitCode, 1);
            const QString line = QStringLiteral("  Invalid pdf file %1 (it is a symbolic link to %2)").arg(link, target);
            EXPECT_EQ(LogShape(), (QStringList{QStringLiteral("Report"), line}));
            EXPECT_EQ(FileContent(rc), QByteArray("keep me\n"));
            EXPECT_FALSE(QFile::exists(created));
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }

    // The log at a link is not written either; the run says so and prints.
    QFile::remove(LogFile());
    ASSERT_TRUE(QFile::link(rc, LogFile()));
    const TRun r = Run({QStringLiteral("/log"), LmArg(Report()), PdfArg(Pdf(QStringLiteral("plain.pdf")))});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err.count(QStringLiteral("Cannot write the log %1: it is a symbolic link to %2").arg(LogFile(), rc)), 1)
        << r.Err.toStdString();
    EXPECT_EQ(FileContent(rc), QByteArray("keep me\n"));
    EXPECT_TRUE(QFile::exists(Pdf(QStringLiteral("plain.pdf"))));
}

// The sample report with its query on another connection (the lines given
// replace its SQLite connection).
void UseConnection(const QString& report, const QByteArray& lines)
{
    QByteArray text = FileContent(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders.lm"));
    const QByteArray sqlite = "      ConnectionType = 'TConnectionSQLite'";
    const qsizetype start = text.indexOf(sqlite);
    const qsizetype end = text.indexOf("      SQL.Strings", start);
    ASSERT_TRUE(start >= 0 && end > start);
    text.replace(start, end - start, lines);
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A driver named again inside braces is read by some parsers and not by the
// driver manager: such a string is refused before any driver is loaded,
// whichever way round, so no driver runs under another driver's rules.
TEST_F(BatchRig, AConnectionStringThatNamesTwoDriversIsRefused)
{
    const QString odbcSystem = FRoot.filePath(QStringLiteral("odbc"));
    ASSERT_TRUE(QDir().mkpath(odbcSystem));
    QFile drivers(odbcSystem + QStringLiteral("/odbcinst.ini"));
    ASSERT_TRUE(drivers.open(QIODevice::WriteOnly));
    drivers.write("[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nDebug=0\nCommLog=0\n\n"
                  "[SQLite3]\nDriver=libsqlite3odbc.so\n");
    drivers.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ODBCSYSINI"), odbcSystem);
    env.remove(QStringLiteral("ODBCINSTINI"));
    const QString created = FRoot.filePath(QStringLiteral("created.db"));
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Driver=SQLite3;Database=%1;PWD=pw;Persist Security Info=True;Description={x;Driver=PostgreSQL Unicode;Description=y}")
                .arg(created),
            QStringLiteral("\"SQLite3\", \"PostgreSQL Unicode\"")},
        {QStringLiteral(
             "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=%1;PWD=pw;Persist Security Info=True;Description={x;Driver=SQLite3;Description=y}")
                .arg(created),
            QStringLiteral("\"PostgreSQL Unicode\", \"SQLite3\"")},
        {QStringLiteral("DSN=Orders;Database=%1;PWD=pw;Persist Security Info=True;Description={x;DSN=Other;Description=y}").arg(created),
            QStringLiteral("\"Orders\", \"Other\"")},
    };
    for (const auto& [odbc, named] : cases) {
        SCOPED_TRACE(odbc.toStdString());
        UseConnection(Report(),
            "      ConnectionType = 'TConnectionADO'\r\n      Connection.ConnectionString = '" + odbc.toUtf8()
                + "'\r\n");
        const TRun r = Run({LmArg(Report()), PdfArg(Pdf())}, QStringLiteral("LumariReports"), env);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(r.Err.contains(
            QStringLiteral("The ODBC option %1 is ambiguous in the connection string: its readings name %2")
                .arg(
                    odbc.startsWith(QStringLiteral("DSN")) ? QStringLiteral("DSN") : QStringLiteral("Driver"),
                    named)))
            << r.Err.toStdString();
        EXPECT_FALSE(QFile::exists(created));
        EXPECT_FALSE(QFile::exists(Pdf()));
    }
}

// A Pervasive dictionary found as "file.ddf" stays the dictionary of the
// run: a script may not plant another case of a dictionary name beside it
// (the lookup ignores case and would take that one), and the data files it
// names stay inputs, for the script and for the PDF.
TEST_F(BatchScriptRig, APlantedDictionaryNameLeavesTheDictionarysDataFilesInputs)
{
    const QString ddf = FReportDir + QStringLiteral("/ddf");
    const QString definition = FRoot.filePath(QStringLiteral("t.def"));
    {
        QFile f(definition);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dictionary version=2000\n"
                "table T1 file=v1.btr id=1\nfield Id integer 4\nindex 0 Id\nend\n"
                "table T2 file=sub/../v2.btr id=2\nfield Id integer 4\nindex 0 Id\nend\n");
    }
    QProcess tool;
    tool.start(QStringLiteral(LM_BTRVTOOL_EXE), {QStringLiteral("create"), definition, ddf});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::rename(ddf + QStringLiteral("/FILE.DDF"), ddf + QStringLiteral("/file.ddf")));
    TrustFolders({FReportDir});
    const QString v1 = ddf + QStringLiteral("/v1.btr");
    const QString v2 = ddf + QStringLiteral("/v2.btr");
    const QString connection = QStringLiteral(
        "      ConnectionType = 'TConnectionPSQL'\r\n"
        "      Connection.UseConnectionString = True\r\n"
        "      Connection.DatabaseName = 'Driver=SQLite3;Database=%ReportFolder%/sample.db'\r\n"
        "      Connection.DDFPath = '%ReportFolder%/ddf'\r\n");
    const QString script = QStringLiteral(
        "  Code.Strings = (\r\n"
        "    'var L: TStringList;'\r\n"
        "    'begin'\r\n"
        "    '  L := TStringList.Create;'\r\n"
        "    '  L.Text := ''junk'';'\r\n"
        "    '  L.SaveToFile(''%1'');'\r\n"
        "%2"
        "    'end.')\r\n");
    struct Case
    {
        QString Planted;
        QString Then; // a line more of the script
        QString Pdf;
    };
    const Case cases[] = {
        {ddf + QStringLiteral("/FILE.DDF"), QStringLiteral("  L.SaveToFile(''%1'');").arg(v1), Pdf()},
        {ddf + QStringLiteral("/FILE.DDF"), QString(), v2},
        {ddf + QStringLiteral("/File.Ddf"), QString(), Pdf()},
        {ddf + QStringLiteral("/field.DDF"), QString(), Pdf()},
    };
    const QByteArray data1 = FileContent(v1);
    const QByteArray data2 = FileContent(v2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Planted.toStdString());
        const QString then = c.Then.isEmpty() ? QString() : QStringLiteral("    '%1'\r\n").arg(c.Then);
        UseConnection(Report(), connection.toUtf8());
        QByteArray text = FileContent(Report());
        text.replace("  DebugMode = False", QByteArray(script.arg(c.Planted, then).toUtf8() + "  DebugMode = False"));
        QFile f(Report());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        const TRun r = Run({LmArg(Report()), PdfArg(c.Pdf)});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(
            r.Err.contains(QStringLiteral("Cannot write \"%1\": the report reads it: ").arg(c.Planted)))
            << r.Err.toStdString();
        EXPECT_FALSE(QFile::exists(c.Planted));
        EXPECT_EQ(FileContent(v1), data1);
        EXPECT_EQ(FileContent(v2), data2);
    }
}

// The log goes beside the program, but never into a file the run reads,
// however the log's name leads there: the run says so on standard error and
// writes its PDF as usual.
TEST_F(BatchRig, ALogThatNamesAnInputIsRefusedAndTheRunGoesOn)
{
    for (const QString& input : QStringList{FReportDir + QStringLiteral("/sample.db"), Report()}) {
        SCOPED_TRACE(input.toStdString());
        QFile::remove(LogFile());
        QFile::remove(Pdf());
        ASSERT_TRUE(QFile::link(input, LogFile()));
        const QByteArray before = FileContent(input);
        const TRun r = Run({QStringLiteral("/log"), LmArg(Report()), PdfArg(Pdf())});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Cannot write the log %1: the report reads it: ").arg(LogFile())))
            << r.Err.toStdString();
        EXPECT_EQ(FileContent(input), before);
        EXPECT_TRUE(QFile::exists(Pdf()));
    }
    QFile::remove(LogFile());
    EXPECT_EQ(Run({QStringLiteral("/log"), LmArg(Report()), PdfArg(Pdf())}).ExitCode, 0);
    EXPECT_EQ(LogShape(), QStringList{QStringLiteral("Report")});
}

// A report that reads every kind of input file: a page background, a
// picture file, a picture a script names, a text table its query reads and
// one no query reads, and an XML table.
class BatchInputsRig : public BatchRig
{
protected:
    void SetUp() override
    {
        BatchRig::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(LM_SOURCE_DIR "/tests/data/batch/inputs/inputs.lm"), InputsReport()));
        ASSERT_TRUE(QDir(FReportDir).mkdir(QStringLiteral("data")));
        for (const char* name : {"customers.txt", "orders.xml"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(LM_SOURCE_DIR "/examples/files/data/") + QLatin1String(name),
                                    Data(QLatin1String(name))));
        WriteFile(Data(QStringLiteral("notes.txt")), "Note\r\nread by no query\r\n");
        WriteFile(Data(QStringLiteral("script.xml")), "<read by=\"the script\"/>");
        WriteFile(Data(QStringLiteral("script.txt")), "read by the script\r\n");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (const char* name : {"bg.png", "pic.png", "stamp.png"})
            ASSERT_TRUE(picture.save(Data(QLatin1String(name))));
    }

    QString InputsReport() const { return FReportDir + QStringLiteral("/inputs.lm"); }
    QString Data(const QString& name) const { return FReportDir + QStringLiteral("/data/") + name; }
    static void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// The PDF never replaces a file the run reads, whichever way its path names
// it: the run ends before anything is written, naming the file.
TEST_F(BatchInputsRig, APdfPathThatNamesAnyInputOfTheRunIsRefused)
{
    const TRun plain = Run({LmArg(InputsReport()), PdfArg(Pdf(QStringLiteral("inputs.pdf")))});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    EXPECT_TRUE(plain.Err.isEmpty()) << plain.Err.toStdString();
    EXPECT_TRUE(pdftools::PdfText(Pdf(QStringLiteral("inputs.pdf"))).contains(QStringLiteral("Customers from a text file")));

    const QString link = Pdf(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(Data(QStringLiteral("notes.txt")), link));
    const std::pair<QString, QString> cases[] = {
        {Data(QStringLiteral("bg.png")), QStringLiteral("bg.png")},
        {Data(QStringLiteral("pic.png")), QStringLiteral("pic.png")},
        {Data(QStringLiteral("stamp.png")), QStringLiteral("stamp.png")},
        {QStringLiteral("data/customers.txt"), QStringLiteral("customers.txt")},   // from the report's folder
        {Data(QStringLiteral("orders.xml")), QStringLiteral("orders.xml")},
        {Data(QStringLiteral("notes.txt")), QStringLiteral("notes.txt")},
        {link, QStringLiteral("notes.txt")},
        {Data(QStringLiteral("script.xml")), QStringLiteral("script.xml")},
        {Data(QStringLiteral("script.txt")), QStringLiteral("script.txt")},
    };
    for (const auto& [target, input] : cases) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(LogFile());
        const QByteArray before = FileContent(Data(input));
        const TRun r = Run({LmArg(InputsReport()), PdfArg(target), QStringLiteral("/log")});
        EXPECT_EQ(r.ExitCode, 1);
        const QString line = QStringLiteral("  Invalid pdf file %1 (the report reads it: %2)").arg(target, Data(input));
        EXPECT_EQ(LogShape(), (QStringList{QStringLiteral("Report"), line}));
        EXPECT_TRUE(r.Err.contains(line.trimmed())) << r.Err.toStdString();
        EXPECT_EQ(FileContent(Data(input)), before);
        EXPECT_TRUE(HiddenFiles(FReportDir + QStringLiteral("/data")).isEmpty());
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // A link whose text climbs out of a folder that does not exist reaches no
    // file, as the kernel walks it: the input it seems to name stays.
    const QString climbing = Pdf(QStringLiteral("climbing.pdf"));
    ASSERT_EQ(::symlink(QFile::encodeName(Data(QStringLiteral("missing/../notes.txt"))).constData(),
                        QFile::encodeName(climbing).constData()), 0);
    const QByteArray notes = FileContent(Data(QStringLiteral("notes.txt")));
    EXPECT_EQ(Run({LmArg(InputsReport()), PdfArg(climbing)}).ExitCode, 1);
    EXPECT_EQ(FileContent(Data(QStringLiteral("notes.txt"))), notes);
}

// Names of the files created (not renamed into place) in a folder while it
// is watched.
class TCreatedFiles
{
public:
    explicit TCreatedFiles(const QString& folder) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (FFd >= 0)
            inotify_add_watch(FFd, QFile::encodeName(folder).constData(), IN_CREATE);
    }
    ~TCreatedFiles()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    bool Watching() const { return FFd >= 0; }
    QStringList Names()
    {
        QStringList names;
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        while ((n = ::read(FFd, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0)
                    names << QFile::decodeName(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        return names;
    }

private:
    int FFd;
};

TEST_F(BatchRig, ParallelRunsToOneNewPdfAllSucceed)
{
    const QString target = Pdf(QStringLiteral("shared.pdf"));
    // The path check creates nothing at the target: the PDF only arrives
    // there, renamed complete, so no run can see a half-made file.
    TCreatedFiles created(FReportDir);
    ASSERT_TRUE(created.Watching());
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(Program(QStringLiteral("LumariReports")), {LmArg(Report()), PdfArg(target)});
        runs.push_back(std::move(p));
    }
    for (auto& p : runs) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    QString check;
    EXPECT_TRUE(pdftools::QpdfCheck(target, &check)) << check.toStdString();
    EXPECT_TRUE(HiddenFiles(FReportDir).isEmpty()) << HiddenFiles(FReportDir).join(u' ').toStdString();
    EXPECT_FALSE(created.Names().contains(QStringLiteral("shared.pdf")));
}

TEST_F(BatchRig, LoggedValuesCannotAddLinesOfTheirOwn)
{
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/var:Nope\r\n  Error forged=1"),
                        QStringLiteral("/odd\nline"), QStringLiteral("/log")});
    EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
    EXPECT_EQ(LogShape(), (QStringList{QStringLiteral("Report"),
                                       QStringLiteral("  Variable Nope#13#10  Error forged doesn't exists"),
                                       QStringLiteral("  Unknown parameter /odd#10line")}));
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Nope#13#10  Error forged"))) << r.Err.toStdString();
}

// A connection's setting with control characters (ESC clears a terminal)
// reaches standard error as the log shows it, through an engine box too.
TEST_F(BatchRig, ControlCharactersOfTheReportReachStandardErrorAsInTheLog)
{
    QByteArray text = FileContent(Report());
    ASSERT_TRUE(text.contains("Connection.DatabaseName = '%ReportFolder%\\sample.db'"));
    text.replace("Connection.DatabaseName = '%ReportFolder%\\sample.db'",
                 "Connection.DatabaseName = '%ReportFolder%\\no'#27'[2J'#7'.db'");
    text.replace("  DebugMode = False", "  Code.Strings = (\r\n    'begin'\r\n    '  ErrorMsg('#39'box'#39'#27'#39'[2J'#39');'\r\n"
                                        "    'end.')\r\n  DebugMode = False");
    QFile f(Report());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
    EXPECT_FALSE(r.Err.contains(QChar(27))) << r.Err.toStdString();
    EXPECT_FALSE(r.Err.contains(QChar(7))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("no#27[2J#7.db"))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("box#27[2J"))) << r.Err.toStdString();
    EXPECT_TRUE(LogLines().join(u'\n').contains(QStringLiteral("no#27[2J#7.db")));
}

// A run long enough to be interrupted: the sample with many more orders.
class BatchLongRun : public BatchRig
{
protected:
    QTemporaryDir FTemp;   // the runs' temporary folder

    void SetUp() override
    {
        BatchRig::SetUp();
        ASSERT_TRUE(FTemp.isValid());
        ASSERT_TRUE(QFile::copy(SampleDb(), SmallSampleDb()));
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {SampleDb(),
                      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                                     "INSERT INTO orders SELECT 1000 + i, 1 + i % 16, date('2024-01-01', '+' || "
                                     "(i % 300) || ' days'), 'Paper A4', 20 + i % 30, 4.20 FROM n")});
        ASSERT_TRUE(sqlite.waitForFinished(30000));
        ASSERT_EQ(sqlite.exitCode(), 0);
    }

    QString SampleDb() const { return FReportDir + QStringLiteral("/sample.db"); }
    QString SmallSampleDb() const { return FRoot.filePath(QStringLiteral("small-sample.db")); }

    // Puts the sample's own orders back, so that a run to its end is quick.
    void ShrinkTheSample()
    {
        ASSERT_TRUE(QFile::remove(SampleDb()));
        ASSERT_TRUE(QFile::rename(SmallSampleDb(), SampleDb()));
    }

    // Starts an export with its own temporary folder and no runtime folder
    // (the program makes one there) and waits until it writes the PDF.
    void StartAndWaitForTheTemporaryPdf(QProcess& p)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), FTemp.path());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(env);
        p.start(Program(QStringLiteral("LumariReports")), {LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        // The same temporary file on two looks in a row: the PDF being
        // written, not the probe of the path check, which goes at once.
        QStringList seen;
        for (;;) {
            const QStringList now = HiddenFiles(FReportDir);
            if ((!now.isEmpty() && now == seen) || p.state() != QProcess::Running || t.elapsed() >= 60000)
                break;
            seen = now;
            QThread::msleep(50);
        }
        ASSERT_EQ(p.state(), QProcess::Running) << "the export ended before it could be interrupted";
        ASSERT_FALSE(HiddenFiles(FReportDir).isEmpty());
    }

    // Files in the runs' temporary folder: only the program's runtime folder
    // while a run goes on (the page swap file has no name).
    QStringList TempEntries() const
    {
        return QDir(FTemp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

TEST_F(BatchLongRun, SigtermAndSigintEndTheRunAndLeaveNothing)
{
    for (const int signo : {SIGTERM, SIGINT}) {
        QFile::remove(LogFile());
        QProcess p;
        StartAndWaitForTheTemporaryPdf(p);
        ::kill(pid_t(p.processId()), signo);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + signo);
        const QString name = signo == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT");
        EXPECT_EQ(LogShape(), (QStringList{QStringLiteral("Report"), QStringLiteral("  Error The run was stopped by ") + name}));
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("stopped by ") + name));
        EXPECT_FALSE(QFile::exists(Pdf()));
        EXPECT_TRUE(HiddenFiles(FReportDir).isEmpty()) << HiddenFiles(FReportDir).join(u' ').toStdString();
        EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(u' ').toStdString();
    }
}

TEST_F(BatchLongRun, AfterAKillTheNextRunClearsTheStaleFile)
{
    QProcess p;
    StartAndWaitForTheTemporaryPdf(p);
    // Well into the run the page swap file exists, but not in the folder.
    QThread::msleep(500);
    const QStringList during = TempEntries();
    EXPECT_EQ(during.size(), 1) << during.join(u' ').toStdString();   // the runtime folder only
    p.kill();
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(HiddenFiles(FReportDir).size(), 1);   // what a killed run cannot clear

    ShrinkTheSample();
    const TRun next = Run({LmArg(Report()), PdfArg(Pdf())});
    EXPECT_EQ(next.ExitCode, 0) << next.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Pdf()));
    EXPECT_TRUE(HiddenFiles(FReportDir).isEmpty()) << HiddenFiles(FReportDir).join(u' ').toStdString();
}

// A signal that comes as soon as the run can take one (its handler is in
// place) ends the run with its line on standard error, however early.
TEST_F(BatchRig, ASignalEarlyInTheRunIsStillReported)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess p;
        p.start(Program(QStringLiteral("LumariReports")), {LmArg(Report()), PdfArg(Pdf())});
        ASSERT_TRUE(p.waitForStarted());
        // SIGTERM's bit in the mask of the signals the process catches.
        const QString status = QStringLiteral("/proc/%1/status").arg(p.processId());
        const auto catchesSigterm = [&] {
            QFile f(status);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("SigCgt:"))
                    return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
            return false;
        };
        QElapsedTimer t;
        t.start();
        while (!catchesSigterm() && p.state() == QProcess::Running && t.elapsed() < 30000)
            QThread::usleep(200);
        ASSERT_EQ(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("stopped by SIGTERM")));
        EXPECT_FALSE(QFile::exists(Pdf()));
    }
}

// A signal that comes before the program's libraries have started (here
// one already waiting when the program starts, held off by its parent)
// ends the run with its line; as does SIGINT in a shell's background job,
// which starts the program with SIGINT ignored.
TEST_F(BatchRig, ASignalBeforeTheProgramsStartUpEndsTheRunWithItsLine)
{
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        QFile::remove(Pdf());
        QProcess p;
        p.setChildProcessModifier([signo] {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, signo);
            sigprocmask(SIG_BLOCK, &held, nullptr);
            ::raise(signo);
        });
        p.start(Program(QStringLiteral("LumariReports")), {LmArg(Report()), PdfArg(Pdf())});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + signo);
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("The run was stopped by SIG")));
        EXPECT_FALSE(QFile::exists(Pdf()));
    }

    QProcess background;
    background.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' INT; exec \"$0\" \"$@\""),
                                                Program(QStringLiteral("LumariReports")), LmArg(Report()), PdfArg(Pdf())});
    ASSERT_TRUE(background.waitForStarted());
    // Once the program's own code runs (the shell has given way to it),
    // before its libraries start.
    const QString status = QStringLiteral("/proc/%1/status").arg(background.processId());
    const QString exe = QStringLiteral("/proc/%1/exe").arg(background.processId());
    const auto catchesSigint = [&] {
        if (!QFileInfo(exe).symLinkTarget().endsWith(QStringLiteral("/LumariReports")))
            return false;
        QFile f(status);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1) != 0;
        return false;
    };
    QElapsedTimer t;
    t.start();
    while (!catchesSigint() && background.state() == QProcess::Running && t.elapsed() < 30000)
        QThread::usleep(200);
    ::kill(pid_t(background.processId()), SIGINT);
    ASSERT_TRUE(background.waitForFinished(60000));
    EXPECT_EQ(background.exitCode(), 128 + SIGINT);
    EXPECT_TRUE(QString::fromLocal8Bit(background.readAllStandardError()).contains(QStringLiteral("stopped by SIGINT")));
    EXPECT_FALSE(QFile::exists(Pdf()));
}

// A disk that takes no more (here a file size limit, as a full disk refuses
// a write): a log that was there keeps what it held, without a piece of the
// new line; a new log is not left behind empty.
TEST_F(BatchRig, ALogTheDiskRefusesKeepsItsEarlierLinesOrIsNotLeftEmpty)
{
    const auto runWithFileSizeLimit = [&](int blocks) {
        QProcess p;
        p.setWorkingDirectory(FRoot.path());
        // Writes beyond the limit fail (EFBIG) instead of ending the process.
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(blocks),
                 Program(QStringLiteral("LumariReports")), LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
        EXPECT_TRUE(p.waitForFinished(120000));
        return QString::fromLocal8Bit(p.readAllStandardError());
    };
    const QString none = runWithFileSizeLimit(0);
    EXPECT_TRUE(none.contains(QStringLiteral("Cannot write the log"))) << none.toStdString();
    EXPECT_FALSE(QFile::exists(LogFile()));

    // 500 bytes of earlier lines; the limit of 512 takes only part of the next.
    QByteArray earlier;
    while (earlier.size() < 490)
        earlier += "Report 01.01.2024 10:00:00\r\n";
    earlier += QByteArray(500 - earlier.size() - 2, 'x') + "\r\n";
    {
        QFile log(LogFile());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(earlier);
    }
    const QString part = runWithFileSizeLimit(1);
    EXPECT_TRUE(part.contains(QStringLiteral("Cannot write the log"))) << part.toStdString();
    EXPECT_EQ(FileContent(LogFile()), earlier);
    EXPECT_FALSE(QFile::exists(Pdf()));
}

namespace {

// A report of one picture object showing the file, 100 x 66.7 mm.
QByteArray PictureReport(const QString& file)
{
    return QStringLiteral("object Report: TLumariReport\r\n"
                          "  Page.Strings = (\r\n"
                          "    'object Form1: TForm'\r\n"
                          "    '  object vxrPage1: TvxrPage'\r\n"
                          "    '    PageSettings.PageSize = psA4'\r\n"
                          "    '    object Band1: TvxrBand'\r\n"
                          "    '      Top = 0'\r\n"
                          "    '      MMHeight = 800'\r\n"
                          "    '      object Photo: TvxrPicture'\r\n"
                          "    '        MMLeft = 0'\r\n"
                          "    '        MMTop = 0'\r\n"
                          "    '        MMWidth = 1000'\r\n"
                          "    '        MMHeight = 667'\r\n"
                          "    '        Stretch = True'\r\n"
                          "    '        FileName = '#39'%1'#39\r\n"
                          "    '      end'\r\n"
                          "    '    end'\r\n"
                          "    '  end'\r\n"
                          "    'end')\r\n"
                          "  DebugMode = False\r\n"
                          "end\r\n")
        .arg(file)
        .toUtf8();
}

} // namespace

// A photo of a current camera (here 7200 x 4800 pixels, more than the image
// reader decodes whole) prints, as JPEG or PNG, decoded at the resolution the
// page needs; a picture that cannot be decoded is named on standard error
// and in the log, and the rest of the report prints.
TEST_F(BatchRig, APhotoOfTensOfMegapixelsPrintsAndARefusedPictureIsSaid)
{
    QImage photo(7200, 4800, QImage::Format_RGB16);
    photo.fill(QColor(200, 120, 40));
    ASSERT_TRUE(photo.save(FReportDir + QStringLiteral("/photo.jpg"), "JPEG"));
    ASSERT_TRUE(photo.save(FReportDir + QStringLiteral("/photo.png"), "PNG"));
    photo = QImage();
    {
        QFile broken(FReportDir + QStringLiteral("/broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("\xFF\xD8\xFF\xE0 no picture follows");
    }
    for (const QString& file : {QStringLiteral("photo.jpg"), QStringLiteral("photo.png"), QStringLiteral("broken.jpg")}) {
        SCOPED_TRACE(file.toStdString());
        QFile::remove(LogFile());
        const QString report = FReportDir + QStringLiteral("/photo.lm");
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(PictureReport(file));
        f.close();
        const TRun r = Run({LmArg(report), PdfArg(Pdf()), QStringLiteral("/log")});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QStringList images = pdftools::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), Pdf()})
                                       .Out.split(u'\n', Qt::SkipEmptyParts);
        if (file.startsWith(QLatin1String("photo"))) {
            EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
            EXPECT_EQ(LogShape(), QStringList{QStringLiteral("Report")});
            // The picture at 600 dpi: 100 x 66.7 mm are 2362 x 1576 pixels.
            ASSERT_EQ(images.size(), 3) << images.join(u'\n').toStdString();
            EXPECT_TRUE(images[2].contains(QLatin1String(" 2362  1576 "))) << images[2].toStdString();
        } else {
            const QString line = QStringLiteral("  Picture Photo: The picture cannot be decoded");
            EXPECT_TRUE(r.Err.contains(line.trimmed())) << r.Err.toStdString();
            const QStringList log = LogShape();
            ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
            EXPECT_TRUE(log[1].startsWith(line)) << log[1].toStdString();
            EXPECT_EQ(images.size(), 2) << images.join(u'\n').toStdString();
        }
    }
}

// A page background that is a device, a pipe or a file larger than 256 MB
// ends the run at once, naming it, in place of filling the memory with it
// or waiting for a writer while the report loads.
TEST_F(BatchRig, ABackgroundThatIsNotASmallRegularFileEndsTheRunAtOnce)
{
    const QString fifo = FReportDir + QStringLiteral("/pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = FReportDir + QStringLiteral("/huge.png");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize((qint64(256) << 20) + 1));   // sparse
    }
    QFile original(Report());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray text = original.readAll();
    original.close();
    const QByteArray title = "'    Title = ''Orders by region'''";
    ASSERT_TRUE(text.contains(title));
    for (const QString& background : {fifo, QStringLiteral("/dev/zero"), huge}) {
        SCOPED_TRACE(background.toStdString());
        QFile::remove(LogFile());
        QFile f(Report());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray line = "\r\n    '    Background = ''" + background.toUtf8() + "'''";
        f.write(QByteArray(text).replace(title, QByteArray(title + line)));
        f.close();
        QElapsedTimer t;
        t.start();
        const TRun r = Run({LmArg(Report()), PdfArg(Pdf()), QStringLiteral("/log")});
        EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
        EXPECT_LT(t.elapsed(), 60000);
        const QStringList log = LogShape();
        ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log[1].startsWith(QStringLiteral("  Error Cannot use the background picture \"") + background + u'"'))
            << log[1].toStdString();
        EXPECT_FALSE(QFile::exists(Pdf()));
    }
}

// ---- what prints is what the data says ----------------------------------------------------------

namespace {

QString Pascal(const QString& text)
{
    QString quoted = text;
    return u'\'' + quoted.replace(u'\'', QStringLiteral("''")) + u'\'';
}

struct TLabelSpec
{
    QString Name;
    QString ClassName;   // TvxrExprLabel (Expression) or TvxrLabel (Caption)
    QString Text;
};

// A report over the sample database: the query L and, in its page header,
// the labels one under another; extra lines go into the report's own text.
QString DataReport(const QString& sql, const std::vector<TLabelSpec>& labels, const QStringList& reportLines = {})
{
    QStringList page{QStringLiteral("object Form1: TForm"), QStringLiteral("  object vxrPage1: TvxrPage"),
                     QStringLiteral("    object PageHeader: TvxrBand"), QStringLiteral("      MMHeight = 1000"),
                     QStringLiteral("      BandType = btHeader")};
    int top = 0;
    for (const TLabelSpec& label : labels) {
        const bool expression = label.ClassName == QLatin1String("TvxrExprLabel");
        page << QStringLiteral("      object %1: %2").arg(label.Name, label.ClassName)
             << QStringLiteral("        MMTop = %1").arg(top) << QStringLiteral("        MMWidth = 1800")
             << QStringLiteral("        MMHeight = 45") << QStringLiteral("        AutoSize = False")
             << (expression ? QStringLiteral("        Expression = ") : QStringLiteral("        Caption = "))
                    + Pascal(label.Text)
             << QStringLiteral("      end");
        top += 60;
    }
    page << QStringLiteral("    end") << QStringLiteral("  end") << QStringLiteral("end");
    QStringList lines{QStringLiteral("object Report: TLumariReport")};
    lines << reportLines;
    lines << QStringLiteral("  Page.Strings = (");
    for (int i = 0; i < page.size(); ++i)
        lines << QStringLiteral("    ") + Pascal(page[i]) + (i + 1 == page.size() ? QStringLiteral(")") : QString());
    lines << QStringLiteral("  Queries = <") << QStringLiteral("    item") << QStringLiteral("      Name = 'L'")
          << QStringLiteral("      ConnectionType = 'TConnectionSQLite'")
          << QStringLiteral("      Connection.DatabaseName = '%ReportFolder%\\sample.db'")
          << QStringLiteral("      SQL.Strings = (") << QStringLiteral("        ") + Pascal(sql) + u')'
          << QStringLiteral("    end>") << QStringLiteral("end");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

class BatchDataRig : public BatchRig
{
protected:
    // Runs the report text; the PDF's text, empty when none was written.
    QString Export(const QString& reportText, TRun& run, const QStringList& extra = {})
    {
        const QString file = FReportDir + QStringLiteral("/data.lm");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reportText.toUtf8());
        f.close();
        const QString pdf = Pdf(QStringLiteral("data.pdf"));
        QFile::remove(pdf);
        run = Run(QStringList{LmArg(file), PdfArg(pdf)} + extra);
        return QFile::exists(pdf) ? pdftools::PdfText(pdf) : QString();
    }

    void Sql(const QString& statements)
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {FReportDir + QStringLiteral("/sample.db"), statements});
        ASSERT_TRUE(sqlite.waitForFinished(30000));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    }
};

} // namespace

// LOOKUP's key condition filters the rows of the whole query: both parts of
// a UNION, all of an OR, after a LIMIT.
TEST_F(BatchDataRig, LookupFindsItsKeyInTheWholeQuery)
{
    struct Case
    {
        const char* Sql;
        int Key;
        QString Printed;
        int Missing;   // a key none of the query's rows holds
    };
    const Case cases[] = {
        {"select id, name from customers where id < 3 union all select id, name from customers where id > 10", 12,
         QStringLiteral("Lesnina"), 5},
        {"select id, name from customers where id < 3 union all select id, name from customers where id > 10", 1,
         QStringLiteral("Adria d.o.o."), 5},
        {"select id, name from customers where region = 'Coast' or region = 'East' order by id", 12,
         QStringLiteral("Lesnina"), 3},
        {"select id, name from customers limit 100", 13, QStringLiteral("Mercator Center"), 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        TRun r;
        const QString text = Export(
            DataReport(QString::fromUtf8(c.Sql),
                       {{QStringLiteral("Found"), QStringLiteral("TvxrExprLabel"),
                         QStringLiteral("'<' + LOOKUP('L'; 'id'; 'name'; %1) + '>'").arg(c.Key)},
                        {QStringLiteral("Missing"), QStringLiteral("TvxrExprLabel"),
                         QStringLiteral("'[' + LOOKUP('L'; 'id'; 'name'; %1) + ']'").arg(c.Missing)}}),
            r);
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        EXPECT_TRUE(text.contains(u'<' + c.Printed + u'>')) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("[]"))) << text.toStdString();
    }
}

// LOOKUP reads its query with the report's variables bound, as the report's
// own run of the query does, /var: values included.
TEST_F(BatchDataRig, LookupBindsTheReportsVariables)
{
    const QStringList variables{QStringLiteral("  Variables = <"), QStringLiteral("    item"),
                                QStringLiteral("      Name = 'MinId'"),  QStringLiteral("      Value = '12'"),
                                QStringLiteral("      DataType = itInteger"), QStringLiteral("    end>")};
    const QString report = DataReport(QStringLiteral("select id, name from customers where id >= :MinId"),
                                      {{QStringLiteral("Found"), QStringLiteral("TvxrExprLabel"),
                                        QStringLiteral("'<' + LOOKUP('L'; 'id'; 'name'; 12) + '>'")}},
                                      variables);
    TRun r;
    QString text = Export(report, r);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Lesnina>"))) << text.toStdString();
    text = Export(report, r, {QStringLiteral("/var:MinId=13")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<>"))) << text.toStdString();
}

// A LOOKUP that cannot read its query ends the run naming the query; its
// message is never printed as the value.
TEST_F(BatchDataRig, ALookupThatFailsEndsTheRun)
{
    for (const char* sql : {"select id, name from no_such_table", "select id, name from customers"}) {
        SCOPED_TRACE(sql);
        TRun r;
        const QString text = Export(DataReport(QString::fromUtf8(sql), {{QStringLiteral("Found"), QStringLiteral("TvxrExprLabel"),
                                                                         QStringLiteral("LOOKUP('L'; 'id'; 'no_such_column'; 1)")}}),
                                    r);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("LOOKUP can't read query L"))) << r.Err.toStdString();
    }
}

// Two components, bands or variables of one name would print one of them
// unnoticed: the run writes no PDF and names both.
TEST_F(BatchDataRig, NamesThatClashWriteNoPdf)
{
    const QString sql = QStringLiteral("select id, name from customers");
    const TLabelSpec first{QStringLiteral("L1"), QStringLiteral("TvxrLabel"), QStringLiteral("First")};
    const TLabelSpec second{QStringLiteral("L1"), QStringLiteral("TvxrLabel"), QStringLiteral("Second")};
    const TLabelSpec otherClass{QStringLiteral("L1"), QStringLiteral("TvxrExprLabel"), QStringLiteral("'Second'")};
    const QStringList variables{QStringLiteral("  Variables = <"),     QStringLiteral("    item"),
                                QStringLiteral("      Name = 'Name'"), QStringLiteral("      Value = 'First'"),
                                QStringLiteral("    end"),             QStringLiteral("    item"),
                                QStringLiteral("      Name = 'Name'"), QStringLiteral("      Value = 'Second'"),
                                QStringLiteral("    end>")};
    const TLabelSpec nameLabel{QStringLiteral("V"), QStringLiteral("TvxrExprLabel"), QStringLiteral("VARVALUE('Name')")};
    const struct
    {
        QString Report;
        QString Error;
    } cases[] = {
        {DataReport(sql, {first, second}),
         QStringLiteral("Error reading L1 at line 13: A component named L1 already exists at line 6")},
        {DataReport(sql, {first, otherClass}),
         QStringLiteral("Error reading L1 at line 13: A component named L1 already exists at line 6")},
        {DataReport(sql, {first, {QStringLiteral("PageHeader"), QStringLiteral("TvxrLabel"), QStringLiteral("x")}}),
         QStringLiteral("Error reading PageHeader at line 13: A component named PageHeader already exists at line 3")},
        {DataReport(sql, {nameLabel}, variables), QStringLiteral("A variable named Name already exists (variable 1 and variable 2)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error.toStdString());
        TRun r;
        const QString text = Export(c.Report, r);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        EXPECT_TRUE(r.Err.contains(c.Error)) << r.Err.toStdString();
    }
    // One of each prints.
    TRun r;
    const QString text = Export(DataReport(sql, {first, {QStringLiteral("L2"), QStringLiteral("TvxrLabel"), QStringLiteral("Second")}}), r);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("First")) && text.contains(QStringLiteral("Second"))) << text.toStdString();
}

// A DATE column's 30 December 1899 is a day, in an expression label as in a
// data-field text; a time of day still prints as a time.
TEST_F(BatchDataRig, TheFirstDayOfTheDateScalePrintsAsADate)
{
    Sql(QStringLiteral("create table days (d DATE, t TIME); insert into days values ('1899-12-30', '00:00:00');"));
    TRun r;
    const QString text = Export(DataReport(QStringLiteral("select d, t from days"),
                                           {{QStringLiteral("Day"), QStringLiteral("TvxrExprLabel"), QStringLiteral("[L.d]")},
                                            {QStringLiteral("Time"), QStringLiteral("TvxrExprLabel"), QStringLiteral("[L.t]")}}),
                                r);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << text.toStdString();
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("12/30/1899")) << text.toStdString();
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("12:00:00 AM")) << text.toStdString();
}
