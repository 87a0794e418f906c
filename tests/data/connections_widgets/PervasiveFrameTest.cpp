// The Pervasive frame as a user works it: choosing between a data source
// and a connection string, the data sources offered in the list, and the
// folder of the DDF dictionary picked with "...".

#include "data/connections/pervasive/ConnectionPSQL.h"
#include "data/connections_widgets/ConnectionFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "tests/data/connections_widgets/ShownFrame.h"
#include "tests/support/ScriptedWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pervasive_frame {

using frame_test::Child;
using frame_test::ShownFrame;

TEST(PervasiveFrame, ShowsAndGivesBackEitherMode)
{
    // Each case gives the mode, the DatabaseName, the control that must show it and enable itself,
    // and the control that must stay empty and disabled.
    struct Case
    {
        bool UseConnectionString;
        const char* DatabaseName;
        const char* ShownIn;
        const char* EmptyOne;
    };
    const Case cases[] = {
        {false, "DEMODATA", "eDatabase", "eConnectionString"},
        {true, "ServerName=db1;DBQ=DEMODATA", "eConnectionString", "eDatabase"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.DatabaseName);
        TConnectionPSQL c;
        c.SetUseConnectionString(k.UseConnectionString);
        c.SetDatabaseName(QString::fromLatin1(k.DatabaseName));
        c.SetDDFPath(QStringLiteral("/data/ddf/"));
        auto frame = ShownFrame(c);
        // eDatabase is a combo and is read through currentText; the other names are line edits.
        auto text = [&](const char* name) {
            QWidget* w = frame->findChild<QWidget*>(QLatin1String(name));
            if (auto* combo = qobject_cast<QComboBox*>(w))
                return combo->currentText();
            return qobject_cast<QLineEdit*>(w)->text();
        };
        EXPECT_EQ(text(k.ShownIn), QString::fromLatin1(k.DatabaseName));
        EXPECT_EQ(text(k.EmptyOne), QString());
        EXPECT_EQ(Child<QRadioButton>(frame.get(), "cbConnectionString")->isChecked(), k.UseConnectionString);
        EXPECT_TRUE(frame->findChild<QWidget*>(QLatin1String(k.ShownIn))->isEnabled());
        EXPECT_FALSE(frame->findChild<QWidget*>(QLatin1String(k.EmptyOne))->isEnabled());
        EXPECT_EQ(text("eDDFPath"), QStringLiteral("/data/ddf/"));

        // Reset to defaults, then ReadFrame must bring back mode, database and DDF path from the
        // controls alone.
        TConnectionPSQL fresh;
        c.Assign(&fresh);
        frame->ReadFrame();
        EXPECT_EQ(c.UseConnectionString(), k.UseConnectionString);
        EXPECT_EQ(c.DatabaseName(), QString::fromLatin1(k.DatabaseName));
        EXPECT_EQ(c.DDFPath(), QStringLiteral("/data/ddf/"));
    }
}

TEST(PervasiveFrame, TheCheckedModeSaysWhichTextIsTheDatabase)
{
    TConnectionPSQL c;
    c.SetDatabaseName(QStringLiteral("DEMODATA"));
    auto frame = ShownFrame(c);
    auto* useString = Child<QRadioButton>(frame.get(), "cbConnectionString");
    auto* connectionString = Child<QLineEdit>(frame.get(), "eConnectionString");
    // A connection that does not use a connection string starts in data source mode.
    EXPECT_TRUE(Child<QRadioButton>(frame.get(), "cbDatabase")->isChecked());

    // Alt+C picks the connection string; its edit takes the typing.
    QTest::mouseClick(Child<QComboBox>(frame.get(), "eDatabase")->lineEdit(), Qt::LeftButton);
    // (a button's shortcut clicks it after a moment, as a mouse would)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    // qWaitFor returns false if the radio button is not checked before its timeout runs out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return useString->isChecked(); }));
    EXPECT_TRUE(connectionString->isEnabled());
    QTest::mouseClick(connectionString, Qt::LeftButton);
    QTest::keyClicks(connectionString, QStringLiteral("DBQ=SALES"));
    // In connection string mode the DatabaseName comes from the connection string edit.
    frame->ReadFrame();
    EXPECT_TRUE(c.UseConnectionString());
    EXPECT_EQ(c.DatabaseName(), QStringLiteral("DBQ=SALES"));

    // Back to the data source: the name typed before is the database again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !connectionString->isEnabled(); }));
    frame->ReadFrame();
    EXPECT_FALSE(c.UseConnectionString());
    // The name shown in the data source list is used again; the text typed into the connection
    // string edit is ignored in this mode.
    EXPECT_EQ(c.DatabaseName(), QStringLiteral("DEMODATA"));
}

TEST(PervasiveFrame, TheListOffersTheOdbcDataSources)
{
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Two data sources, one with a space in its name, in an odbc.ini that only this test uses.
    ini.write("[DEMODATA]\nDriver=SQLite3\nDatabase=/tmp/a.db\n[Sales 2024]\nDriver=SQLite3\nDatabase=/tmp/b.db\n");
    ini.close();
    // The old value is kept and put back at the end, so later tests see the environment they
    // started with.
    const QByteArray saved = qgetenv("ODBCINI");
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
    TConnectionPSQL c;
    auto frame = ShownFrame(c);
    auto* database = Child<QComboBox>(frame.get(), "eDatabase");
    QStringList items;
    for (int i = 0; i < database->count(); ++i)
        items << database->itemText(i);
    EXPECT_TRUE(items.contains(QStringLiteral("DEMODATA"))) << items.join(u',').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Sales 2024")));
    // Listing chooses nothing.
    EXPECT_EQ(database->currentText(), QString());
    qputenv("ODBCINI", saved);
}

TEST(PervasiveFrame, TheFolderButtonPutsTheChosenFolderWithItsDelimiter)
{
    TConnectionPSQL c;
    c.SetDDFPath(QStringLiteral("/data/old/"));
    auto frame = ShownFrame(c);
    auto* path = Child<QLineEdit>(frame.get(), "eDDFPath");
    auto* button = Child<QPushButton>(frame.get(), "btnDatabaseName");
    lm::test::TScriptedDialogs dialogs;
    // The answers are used in order: a cancel, a folder without a trailing '/', and a folder with
    // one.
    dialogs.AnswerCancel();
    dialogs.AnswerFolder(QStringLiteral("/data/ddf"));
    dialogs.AnswerFolder(QStringLiteral("/data/other/"));

    QTest::mouseClick(button, Qt::LeftButton);
    // A cancelled choice keeps the old path.
    EXPECT_EQ(path->text(), QStringLiteral("/data/old/"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The missing '/' is added to the chosen folder.
    EXPECT_EQ(path->text(), QStringLiteral("/data/ddf/"));
    QTest::mouseClick(button, Qt::LeftButton);
    // A folder that already ends in '/' gets no second one.
    EXPECT_EQ(path->text(), QStringLiteral("/data/other/"));

    ASSERT_EQ(dialogs.Questions().size(), 3u);
    for (const auto& question : dialogs.Questions()) {
        EXPECT_EQ(question.Kind, QStringLiteral("folder"));
        EXPECT_EQ(question.Options.Title, QStringLiteral("Select folder"));
        // No InitialDir is given; the edit's current path goes to the dialog as FileName instead,
        // as the next two checks show.
        EXPECT_EQ(question.Options.InitialDir, QString());
    }
    EXPECT_EQ(dialogs.Questions()[1].Options.FileName, QStringLiteral("/data/old/"));
    EXPECT_EQ(dialogs.Questions()[2].Options.FileName, QStringLiteral("/data/ddf/"));
}

} // namespace pervasive_frame
