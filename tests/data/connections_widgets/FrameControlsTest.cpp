// The frames as a user works them: typing, choosing with the keyboard,
// dropping lists down and pressing the browse and define buttons.

#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/ado/ConnectionMDBXLS.h"
#include "data/connections/abs/ConnectionABS.h"
#include "data/connections/bde/ConnectionBDE.h"
#include "data/connections/ib/ConnectionIB.h"
#include "data/connections/mssql/ConnectionMSSQL.h"
#include "data/connections/mysql/ConnectionMySQL.h"
#include "data/connections/sqlite/ConnectionSQLite.h"
#include "data/connections_widgets/ConnectionFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/connections_widgets/OdbcSourceDialog.h"
#include "platform/core/Exceptions.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/data/connections_widgets/ShownFrame.h"
#include "tests/support/ScriptedWindows.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace frame_controls {

using frame_test::Child;
using frame_test::ShownFrame;
using lm::test::MessageOf;

// Clicking gives the edit the focus, and Ctrl+A selects whatever it already holds, so the typed
// text replaces the old text instead of being added to it. That is how "3307" later takes the
// place of "33a".
void TypeInto(QLineEdit* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// A valid host is typed before the bad port, yet the failed ReadFrame leaves both settings as they
// were. No setting reaches the connection until every control has converted.
TEST(FrameControls, APortThatIsNoNumberRaisesTheConversionErrorAndChangesNothing)
{
    TConnectionMySQL mysql;
    mysql.SetHost(QStringLiteral("db"));
    auto frame = ShownFrame(mysql);
    TypeInto(Child<QLineEdit>(frame.get(), "eHost"), QStringLiteral("other"));
    TypeInto(Child<QLineEdit>(frame.get(), "ePort"), QStringLiteral("33a"));
    EXPECT_EQ(MessageOf<EConvertError>([&] { frame->ReadFrame(); }), QStringLiteral("'33a' is not a valid integer value"));
    // The connection still holds the port it had before the frame was read.
    EXPECT_EQ(mysql.Port(), 3306);
    EXPECT_EQ(mysql.Host(), QStringLiteral("db"));
    // The Ctrl+A in TypeInto makes this replace "33a" completely; without it the edit would read
    // "33a3307" and fail again.
    TypeInto(Child<QLineEdit>(frame.get(), "ePort"), QStringLiteral("3307"));
    frame->ReadFrame();
    EXPECT_EQ(mysql.Port(), 3307);
    EXPECT_EQ(mysql.Host(), QStringLiteral("other"));
}

TEST(FrameControls, TabGoesThroughTheSettingsInTheirOrder)
{
    TConnectionMySQL mysql;
    auto frame = ShownFrame(mysql);
    QWidget* host = Child<QLineEdit>(frame.get(), "eHost");
    QTest::mouseClick(host, Qt::LeftButton);
    // The walk starts at eHost, and each of the five Tabs below adds the next focused name, giving
    // six names in all.
    QStringList order{host->objectName()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("eHost"), QStringLiteral("ePort"), QStringLiteral("eUsername"),
                                  QStringLiteral("ePassword"), QStringLiteral("cbSavePassword"), QStringLiteral("eDatabaseName")}));
    // Labels lead to their edits with Alt and the underlined letter.
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ePassword"));
}

TEST(FrameControls, MSSQLAuthenticationEnablesTheLoginOnlyForServerAuthentication)
{
    TConnectionMSSQL mssql;
    mssql.SetAuthentication(auWindows);
    mssql.SetUserName(QStringLiteral("kept"));
    auto frame = ShownFrame(mssql);
    auto* authentication = Child<QComboBox>(frame.get(), "eAuthentication");
    const std::vector<QWidget*> login = {Child<QLineEdit>(frame.get(), "eUserName"), Child<QLineEdit>(frame.get(), "ePassword"),
                                         Child<QCheckBox>(frame.get(), "cbSavePassword"),
                                         Child<QLabel>(frame.get(), "eUserNameLabel"), Child<QLabel>(frame.get(), "ePasswordLabel")};
    // Counts how many of the five login widgets are enabled. 0 means all are disabled and
    // login.size() means all are enabled, so each check covers every widget at once.
    auto loginEnabled = [&] {
        int enabled = 0;
        for (QWidget* w : login)
            enabled += w->isEnabled();
        return enabled;
    };
    EXPECT_EQ(authentication->currentText(), QStringLiteral("Windows Authentication"));
    EXPECT_EQ(loginEnabled(), 0);
    // The dropped-down list takes the keys: Down moves from "Windows Authentication" to the next
    // entry and Return commits it and closes the list.
    QTest::mouseClick(authentication, Qt::LeftButton);   // the list drops down
    QTest::keyClick(authentication->view(), Qt::Key_Down);
    QTest::keyClick(authentication->view(), Qt::Key_Return);
    EXPECT_EQ(authentication->currentText(), QStringLiteral("SQL Server Authentication"));
    EXPECT_EQ(loginEnabled(), int(login.size()));
    // Up on the closed combo steps back one entry without opening the list, and the login widgets
    // follow that change too.
    QTest::keyClick(authentication, Qt::Key_Up);
    EXPECT_EQ(loginEnabled(), 0);
    // Windows authentication keeps the login settings as they were.
    frame->ReadFrame();
    EXPECT_EQ(mssql.Authentication(), auWindows);
    EXPECT_EQ(mssql.UserName(), QStringLiteral("kept"));
}

// The host list comes from the file that FREETDSCONF names. The [global] section is left out and
// the other section names are listed in file order.
TEST(FrameControls, MSSQLHostListHoldsTheConfiguredServersReadOnce)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("freetds.conf"));
    // Truncate makes each call replace the whole file. ASSERT_TRUE inside the lambda only returns
    // from the lambda, not from the test.
    auto writeConf = [&](const char* text) {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    writeConf("[global]\n[Sales]\n  host = s\n[Stock]\n  host = t\n");
    // Set before the frame is made, so the frame sees this file when it builds its list.
    qputenv("FREETDSCONF", conf.toLocal8Bit());
    TConnectionMSSQL mssql;
    mssql.SetServer(QStringLiteral("typed"));
    auto frame = ShownFrame(mssql);
    auto* host = Child<QComboBox>(frame.get(), "eHost");
    QTest::mouseClick(host->lineEdit(), Qt::LeftButton);
    // F4 drops the list down; it is filled at this point.
    QTest::keyClick(host, Qt::Key_F4);
    QStringList items;
    for (int i = 0; i < host->count(); ++i)
        items << host->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Sales"), QStringLiteral("Stock")}));
    // Filling the list keeps the server name the connection already had in the edit part.
    EXPECT_EQ(host->currentText(), QStringLiteral("typed"));
    QTest::keyClick(host->view(), Qt::Key_Escape);
    // The file now names a single server, "Other", but the second drop-down still shows two
    // entries: the list is not read again once filled.
    writeConf("[global]\n[Other]\n");
    QTest::keyClick(host, Qt::Key_F4);
    EXPECT_EQ(host->count(), 2);
    QTest::keyClick(host->view(), Qt::Key_Escape);
    // Removed so that later tests do not read this temporary file.
    qunsetenv("FREETDSCONF");
}

TEST(FrameControls, BrowseButtonsAskThroughTheDialogProvider)
{
    TConnectionMDBXLS mdb;
    TConnectionIB ib;
    TConnectionABS abs;
    TConnectionSQLite sqlite;
    // Each case has a file-based connection, the edit its browse button fills, and the filter the
    // open question must carry. The filter is written as pairs of description and pattern,
    // separated by '|'.
    struct Case
    {
        TConnection* Connection;
        const char* Edit;
        const char* Filter;
    };
    const Case cases[] = {
        {&mdb, "eFileName", "All Files (*.xls;*.xlsx;*.mdb)|*.xls;*.xlsx;*.mdb"},
        {&ib, "eDatabase", "Firebird/Interbase Database Files (*.fdb;*.gdb)|*.fdb;*.gdb|All Files (*.*)|*.*"},
        {&abs, "eDatabaseName", "Absolute Database Files (*.abs)|*.abs|All Files (*.*)|*.*"},
        {&sqlite, "eDatabaseName", "Database Files (*.db)|*.db|All Files (*.*)|*.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Connection->ClassName().toStdString());
        // Made inside the loop, so Questions() holds only this kind's questions and the size check
        // of 1 holds for each kind.
        lm::test::TScriptedDialogs dialogs;
        auto frame = ShownFrame(*c.Connection);
        auto* edit = Child<QLineEdit>(frame.get(), c.Edit);
        // The typed path must reach the dialog as its starting FileName.
        TypeInto(edit, QStringLiteral("/start/here.x"));
        // The answer is queued before the click that asks for it.
        dialogs.AnswerFileName(QStringLiteral("/chosen/file.x"));
        QTest::mouseClick(Child<QPushButton>(frame.get(), "btnDatabaseName"), Qt::LeftButton);
        ASSERT_EQ(dialogs.Questions().size(), 1u);
        EXPECT_EQ(dialogs.Questions()[0].Kind, QStringLiteral("open"));
        EXPECT_EQ(dialogs.Questions()[0].Options.Filter, QString::fromLatin1(c.Filter));
        EXPECT_EQ(dialogs.Questions()[0].Options.FileName, QStringLiteral("/start/here.x"));
        EXPECT_EQ(edit->text(), QStringLiteral("/chosen/file.x"));
        // A cancelled second browse leaves the edit with the file chosen the first time.
        dialogs.AnswerCancel();
        QTest::mouseClick(Child<QPushButton>(frame.get(), "btnDatabaseName"), Qt::LeftButton);
        EXPECT_EQ(edit->text(), QStringLiteral("/chosen/file.x"));
    }

    // BDE asks for a folder instead of a file. The folder dialog starts in the DatabaseName the
    // connection had, and the chosen folder reaches the connection through ReadFrame.
    TConnectionBDE bde;
    bde.SetDatabaseName(QStringLiteral("/data/old"));
    lm::test::TScriptedDialogs dialogs;
    auto frame = ShownFrame(bde);
    dialogs.AnswerFolder(QStringLiteral("/data/paradox"));
    QTest::mouseClick(Child<QPushButton>(frame.get(), "btnDatabaseName"), Qt::LeftButton);
    ASSERT_EQ(dialogs.Questions().size(), 1u);
    EXPECT_EQ(dialogs.Questions()[0].Kind, QStringLiteral("folder"));
    EXPECT_EQ(dialogs.Questions()[0].Options.Title, QStringLiteral("Set DatabaseName"));
    EXPECT_EQ(dialogs.Questions()[0].Options.InitialDir, QStringLiteral("/data/old"));
    frame->ReadFrame();
    EXPECT_EQ(bde.DatabaseName(), QStringLiteral("/data/paradox"));
}

TEST(FrameControls, DefinePicksAnOdbcDriverOrDataSourceForTheConnectionString)
{
    TConnectionADO ado;
    // The starting string has a DSN, a Database and a Provider, so the expected result below shows
    // which pairs survive.
    ado.SetConnectionString(QStringLiteral("DSN=Old;Database=/x.db;Provider=MSDASQL"));
    auto frame = ShownFrame(ado);
    auto* edit = Child<QLineEdit>(frame.get(), "eConnectionString");
    lm::test::TScriptedModalRunner runner;
    // The handler runs when the frame opens a TOdbcSourceDialog modally, and it plays the user's
    // part inside that dialog.
    runner.Expect<TOdbcSourceDialog>([](TOdbcSourceDialog& dialog) {
        // Exactly one entry may carry this text, or the click below could pick the wrong source.
        const QList<QListWidgetItem*> items = dialog.Sources()->findItems(QStringLiteral("Driver: SQLite3"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QListWidget* list = dialog.Sources();
        // The item is scrolled into view first, so the centre of its rectangle lies inside the
        // viewport and the click lands on it.
        list->scrollToItem(items[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
        // Choosing a driver rebuilds the string: "DSN=Old" gives way to "Driver={SQLite3}",
        // Database=/x.db is kept, Provider is dropped, and each pair ends with ';'.
        EXPECT_EQ(dialog.ConnectionString(), QStringLiteral("Driver={SQLite3};Database=/x.db;"));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(frame.get(), "btnDefine"), Qt::LeftButton);
    // One click opened the dialog exactly once.
    EXPECT_EQ(runner.Shown().size(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("Driver={SQLite3};Database=/x.db;"));

    // Esc leaves the string as it was.
    runner.Expect<TOdbcSourceDialog>([](TOdbcSourceDialog& dialog) {
        // The dialog's own string is changed before Esc, so the unchanged frame edit shows that a
        // rejected dialog's string is thrown away.
        dialog.ConnectionStringEdit()->setText(QStringLiteral("DSN=Other;"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(Child<QPushButton>(frame.get(), "btnDefine"), Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("Driver={SQLite3};Database=/x.db;"));
    // WithSource puts the given source key first in place of the Driver key and keeps the other
    // pairs. "Driver={A};UID=u" with DSN and Sales gives "DSN=Sales;UID=u;", each pair ending with
    // ';'.
    EXPECT_EQ(TOdbcSourceDialog::WithSource(QStringLiteral("Driver={A};UID=u"), QStringLiteral("DSN"), QStringLiteral("Sales")),
              QStringLiteral("DSN=Sales;UID=u;"));
}

} // namespace frame_controls
