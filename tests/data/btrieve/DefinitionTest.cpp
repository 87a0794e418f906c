// Files and dictionaries from a text definition, and tables as text.

#include "BtrvFixture.h"

#include "data/btrieve/BtrvDefinition.h"
#include "tests/support/ExceptionMessage.h"

#include <QFile>
#include <QProcess>

using namespace lm::test;

class BtrvDefinitionTest : public BtrvFixture
{
};

TEST_F(BtrvDefinitionTest, TheSampleDefinitionMakesADictionaryAndItsTables)
{
    QFile file(QStringLiteral(LM_SOURCE_DIR "/examples/btrieve/sales.def"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TBtrvDefinitionResult result = CreateFromDefinition(QString::fromUtf8(file.readAll()), Dir.path());
    EXPECT_EQ(result.Files, (QStringList{PathOf(QStringLiteral("customers.btr")), PathOf(QStringLiteral("orders.btr"))}));
    EXPECT_EQ(result.Records, 7);
    const QStringList orders = DumpTable(Dir.path(), QStringLiteral("orders"));
    ASSERT_EQ(orders.size(), 5);
    EXPECT_EQ(orders[0], QStringLiteral("Id|Customer|Placed|Amount|Note"));
    EXPECT_TRUE(orders[1].startsWith(QStringLiteral("100|1|"))) << orders[1].toStdString();
    EXPECT_TRUE(orders[1].endsWith(QStringLiteral("|120.5|first order"))) << orders[1].toStdString();
    const QStringList customers = DumpTable(Dir.path(), QStringLiteral("CUSTOMERS"));
    EXPECT_EQ(customers.value(2).section(QLatin1Char('|'), 0, 2), QStringLiteral("2|Brown & Co|Bergen"));
    // Without its dictionary a file shows the fields of its keys.
    EXPECT_EQ(DumpTable(Dir.path(), QStringLiteral("orders.btr")).first(), QStringLiteral("Field0|Field4|Field8"));
}

TEST_F(BtrvDefinitionTest, LinesItCannotReadAreNamed)
{
    const struct
    {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"table T\nfield A wobble 4\n", "Line 2: unknown field type wobble"},
        {"field A integer 4\n", "Line 1: a field needs a table, a name, a type and a size"},
        {"table T\nfield A integer 4\nindex 0 B\n", "Line 1: index 0 names no field B"},
        {"record 1|2\n", "Line 1: a record outside a table"},
        {"tabel T\n", "Line 1: unknown line tabel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MessageOf([&] { CreateFromDefinition(QString::fromLatin1(c.Text), Dir.path()); }),
                  QString::fromLatin1(c.Message));
    }
    CreateFromDefinition(QStringLiteral("table T\nfield A integer 4\n"), Dir.path());
    EXPECT_EQ(MessageOf([&] { CreateFromDefinition(QStringLiteral("table T\nfield A integer 4\n"), Dir.path()); }),
              QStringLiteral("Line 1: the file ") + PathOf(QStringLiteral("T.btr")) + QStringLiteral(" exists"));
}

TEST_F(BtrvDefinitionTest, TheToolCreatesAndDumps)
{
    QProcess tool;
    tool.start(QStringLiteral(LM_BTRVTOOL_EXE),
               {QStringLiteral("create"), QStringLiteral(LM_SOURCE_DIR "/examples/btrieve/sales.def"), Dir.path()});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(tool.readAllStandardOutput().contains("7 records"));
    tool.start(QStringLiteral(LM_BTRVTOOL_EXE), {QStringLiteral("dump"), Dir.path(), QStringLiteral("Customers")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.readAllStandardOutput().split('\n').value(1).left(12), QByteArray("1|Adams Ltd."));
    tool.start(QStringLiteral(LM_BTRVTOOL_EXE), {QStringLiteral("dump"), Dir.path(), QStringLiteral("Nobody")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(tool.readAllStandardError().contains("Can't find record for Nobody"));
}
