// The PostgreSQL frame lists the live server's databases when its list
// drops down.

#include "tests/data/connections/live/LiveServers.h"

#include "data/connections/postgre/ConnectionPostgre.h"
#include "data/connections_widgets/ConnectionFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "tests/support/ScriptedWindows.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace live_frames {

TEST(LiveFrames, PostgreSQLDatabaseListComesFromTheServer)
{
    InstallConnectionWidgets();
    // A connection to the live PostgreSQL server used by these tests.
    auto pg = lm::test::LivePostgre();
    std::unique_ptr<TConnectionFrame> frame(CreateFrame(*pg));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // Fills the controls, port included, from the connection before the list is dropped down.
    frame->WriteFrame();
    auto* database = frame->findChild<QComboBox*>(QStringLiteral("eDatabase"));
    QTest::mouseClick(database->lineEdit(), Qt::LeftButton);
    // Dropping the list down is what asks the server for its databases.
    QTest::keyClick(database, Qt::Key_F4);
    QStringList names;
    for (int i = 0; i < database->count(); ++i)
        names << database->itemText(i);
    EXPECT_TRUE(names.contains(lm::test::ServerSetting(QStringLiteral("PG_DATABASE")))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("postgres")));
    // The list is filled through a connection that is closed again afterwards.
    EXPECT_FALSE(pg->GetConnected());   // listed, then disconnected
    QTest::keyClick(database->view(), Qt::Key_Escape);

    // A port that is no number fails in the error box; the list stays empty.
    lm::test::TScriptedMessages messages;
    auto* port = frame->findChild<QLineEdit*>(QStringLiteral("ePort"));
    // setText puts in a port that cannot convert. The failure goes to the scripted message box
    // rather than out of the key press, and no database is listed.
    port->setText(QStringLiteral("54x"));
    QTest::keyClick(database, Qt::Key_F4);
    EXPECT_EQ(messages.Errors(), QStringList{QStringLiteral("'54x' is not a valid integer value")});
    EXPECT_EQ(database->count(), 0);
    QTest::keyClick(database->view(), Qt::Key_Escape);
}

} // namespace live_frames
