// The batch export of the sample reports over a folder of text files and
// one of XML files, with a "/var:" value that selects the rows; a report
// whose folder is missing says why its dataset did not open.
#include "PdfTools.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace file_reports_batch {

struct TFileReportRun
{
    int ExitCode = -1;
    QString Err;
};

TFileReportRun RunDesigner(const QString& workDir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(LM_DESIGNER_EXE), args);
    TFileReportRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

bool CopySample(const QString& name, const QString& to)
{
    return QFile::copy(QStringLiteral(LM_SOURCE_DIR "/examples/files/") + name, to);
}

TEST(FileReportsBatch, EachKindPrintsTheRowsTheVariableSelects)
{
    struct Case
    {
        const char* Report;
        const char* Var;
        QStringList Printed;
        QStringList Left;
    };
    const Case cases[] = {
        {"customers.lm", "/var:MinId=2", {QStringLiteral("Bob"), QStringLiteral("Cid"), QStringLiteral("Dora")},
         {QStringLiteral("Ann")}},
        {"orders.lm", "/var:MinQty=10", {QStringLiteral("Pears"), QStringLiteral("Plums")}, {QStringLiteral("Apples")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Report);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
        ASSERT_TRUE(CopySample(QLatin1String(c.Report), dir.filePath(QLatin1String(c.Report))));
        ASSERT_TRUE(CopySample(QStringLiteral("data/customers.txt"), dir.filePath(QStringLiteral("data/customers.txt"))));
        ASSERT_TRUE(CopySample(QStringLiteral("data/orders.xml"), dir.filePath(QStringLiteral("data/orders.xml"))));
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        const TFileReportRun r = RunDesigner(
            dir.path(), {QStringLiteral("/lm=") + dir.filePath(QLatin1String(c.Report)), QStringLiteral("/pdf=") + pdf,
                         QLatin1String(c.Var)});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QString text = pdftools::PdfText(pdf);
        for (const QString& row : c.Printed)
            EXPECT_TRUE(text.contains(row)) << row.toStdString() << "\n" << text.toStdString();
        for (const QString& row : c.Left)
            EXPECT_FALSE(text.contains(row)) << row.toStdString();
        // The text file is as it was: reading writes nothing.
        QFile data(dir.filePath(QStringLiteral("data/customers.txt")));
        ASSERT_TRUE(data.open(QIODevice::ReadOnly));
        EXPECT_EQ(data.readAll(), QByteArray("ID;Name;City\r\n1;Ann;Rome\r\n2;Bob;Oslo\r\n3;Cid;Lima\r\n4;Dora;Kyiv\r\n"));
    }
}

TEST(FileReportsBatch, AUtf16TextFilePrintsItsRows)
{
    // The sample's table saved by a spreadsheet program as "Unicode text".
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = utf16(QStringLiteral("ID;Name;City\r\n1;Ann;Rome\r\n2;Bob;Oslo\r\n3;Cid;Lima\r\n"));
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
    ASSERT_TRUE(CopySample(QStringLiteral("customers.lm"), dir.filePath(QStringLiteral("customers.lm"))));
    QFile data(dir.filePath(QStringLiteral("data/customers.txt")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly) && data.write(bytes) == bytes.size());
    data.close();
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const TFileReportRun r = RunDesigner(dir.path(), {QStringLiteral("/lm=") + dir.filePath(QStringLiteral("customers.lm")),
                                                      QStringLiteral("/pdf=") + pdf, QStringLiteral("/var:MinId=2")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QString text = pdftools::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Bob")) && text.contains(QStringLiteral("Cid"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Ann"))) << text.toStdString();
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), bytes);
}

TEST(FileReportsBatch, AMissingFolderIsReported)
{
    for (const char* report : {"customers.lm", "orders.lm"}) {
        SCOPED_TRACE(report);
        QTemporaryDir dir;
        ASSERT_TRUE(CopySample(QLatin1String(report), dir.filePath(QLatin1String(report))));
        const TFileReportRun r = RunDesigner(dir.path(), {QStringLiteral("/lm=") + dir.filePath(QLatin1String(report)),
                                                          QStringLiteral("/pdf=") + dir.filePath(QStringLiteral("out.pdf"))});
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Can't open dataset Q: ") + dir.filePath(QStringLiteral("data"))
                                   + QStringLiteral(" doesn't exists.")))
            << r.Err.toStdString();
    }
}

} // namespace file_reports_batch
