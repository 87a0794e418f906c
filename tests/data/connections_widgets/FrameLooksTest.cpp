// Every frame and dialog at the size it is shown in: no label or control
// is cut off. With LM_SCREENSHOT_DIR set, the pictures are saved there to
// be looked at.

#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections_widgets/ConnectionFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/connections_widgets/LoginPromptDialog.h"
#include "data/connections_widgets/OdbcSourceDialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace frame_looks {

void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("LM_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Labels and buttons show their whole text, and every control lies inside
// the window.
void ExpectNothingCutOff(QWidget& window)
{
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const QRect inWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << w->objectName().toStdString();
        if (auto* button = qobject_cast<QPushButton*>(w))
            EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(button->text().remove(u'&')) + 8)
                << w->objectName().toStdString();
        else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    }
}

TEST(FrameLooks, FramesFitTheDatasetDialogsPanel)
{
    RegisterConnections();
    InstallConnectionWidgets();
    QStringList kinds = ConnectionTypes();
    kinds << QStringLiteral("TConnectionBDE");
    for (const QString& type : kinds) {
        std::unique_ptr<TConnection> connection = CreateConnection(type);
        std::unique_ptr<TConnectionFrame> frame(CreateFrame(*connection));
        if (!frame)
            continue;   // a kind whose frame another part of the system brings
        SCOPED_TRACE(type.toStdString());
        frame->resize(590, 266);   // the panel that hosts the frames
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->WriteFrame();
        EXPECT_LE(frame->minimumSizeHint().height(), 266);
        ExpectNothingCutOff(*frame);
        SaveScreenshot(*frame, frame->objectName());
    }
}

TEST(FrameLooks, LoginAndOdbcDialogs)
{
    TLoginPrompt login;
    login.SetValues(QStringLiteral("SYSDBA"), QStringLiteral("secret"), true, true);
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    ExpectNothingCutOff(login);
    EXPECT_EQ(login.PasswordEdit()->displayText(), QStringLiteral("******"));
    SaveScreenshot(login, QStringLiteral("LoginPrompt"));

    TOdbcSourceDialog odbc;
    odbc.SetConnectionString(QStringLiteral("Driver={SQLite3};Database=/data/sales.db;"));
    odbc.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&odbc));
    ExpectNothingCutOff(odbc);
    // Showing the list chooses nothing: the string stays as it was.
    EXPECT_EQ(odbc.ConnectionString(), QStringLiteral("Driver={SQLite3};Database=/data/sales.db;"));
    SaveScreenshot(odbc, QStringLiteral("OdbcSourceDialog"));
}

} // namespace frame_looks
