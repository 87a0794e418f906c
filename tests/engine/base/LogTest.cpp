#include "engine/base/Log.h"

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <thread>

namespace {

class LogTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("lumari.log");
    TvxLog log;

    void SetUp() override
    {
        log.SetEnabled(true);
        log.SetFileName(path);
        log.SetClock([] { return EncodeDate(2014, 12, 24) + EncodeTime(13, 5, 9, 0); });
    }
    QByteArray contents() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LogTest, LinesAreAppendedInTheFormatAndFilteredByCategoryAndLevel)
{
    log.SetCategories({"vxReport"});
    log.Log("VXREPORT", "Print. Subject=Sales, Keywords=2014");
    log.Log("vxTable", "not written");
    log.Log("", "empty category passes");
    log.SetLevel(2);
    log.LogLevel("vxReport", "below the threshold", 1);
    log.LogLevel("vxReport", "at the threshold", 2);
    log.SetEnabled(false);
    log.Log("vxReport", "disabled");
    EXPECT_EQ(contents(), QByteArray("24.12.2014 13:05:09;VXREPORT;Print. Subject=Sales, Keywords=2014\r\n"
                                     "24.12.2014 13:05:09;;empty category passes\r\n"
                                     "24.12.2014 13:05:09;vxReport;at the threshold\r\n"));
}

TEST_F(LogTest, AFileThatCannotBeWrittenRaisesAndTheNextLineStillWorks)
{
    log.SetFileName(dir.filePath("missing/folder/x.log"));
    EXPECT_THROW(log.Log("", "lost"), EInOutError);
    log.SetFileName(path);
    log.Log("", "written");
    EXPECT_EQ(contents(), QByteArray("24.12.2014 13:05:09;;written\r\n"));
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveLines)
{
    constexpr int threads = 8;
    constexpr int lines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < lines; ++i)
                log.Log(QStringLiteral("t%1").arg(t), QStringLiteral("line %1 of thread %2").arg(i).arg(t));
        });
    for (auto& w : workers)
        w.join();
    const QList<QByteArray> written = contents().split('\n');
    ASSERT_EQ(written.size(), threads * lines + 1);   // the last split part is empty
    for (int i = 0; i < threads * lines; ++i)
        ASSERT_TRUE(written[i].startsWith("24.12.2014 13:05:09;t") && written[i].endsWith('\r')) << i;
}

TEST(GetLogTest, OneLogPerProcessCreatedSafelyFromManyThreads)
{
    std::vector<TvxLog*> seen(8, nullptr);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < seen.size(); ++i)
        workers.emplace_back([&seen, i] { seen[i] = &GetLog(); });
    for (auto& w : workers)
        w.join();
    for (TvxLog* p : seen)
        EXPECT_EQ(p, &GetLog());
    EXPECT_FALSE(GetLog().Enabled());
    EXPECT_EQ(GetLog().DateFormat(), "dd.mm.yyyy hh:nn:ss");
}

} // namespace
