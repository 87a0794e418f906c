/*
 * Builds the settings panel of an Oracle connection: server, user name, password and a
 * save-password check box. There is no port or database field. WriteFrame fills the controls from
 * the connection, and ReadFrame copies them back.
 */
#include "data/connections_widgets/ConnectionOracleFrame.h"

#include "data/connections/oracle/ConnectionOracle.h"

#include <QCheckBox>
#include <QLineEdit>

TConnectionOracleFrame::TConnectionOracleFrame(TConnection& connection, QWidget* parent)
    : TConnectionFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionOracleFrame"));
    AddHeading();
    // The server goes in a plain edit with no browse button or list.
    FServer = AddEdit(QStringLiteral("&Server:"), QStringLiteral("eServer"));
    FUserName = AddEdit(QStringLiteral("&Username:"), QStringLiteral("eUserName"));
    FPassword = AddPasswordEdit(QStringLiteral("&Password:"), QStringLiteral("ePassword"));
    FSavePassword = AddCheckBox(QStringLiteral("Save password"), QStringLiteral("cbSavePassword"));
}

void TConnectionOracleFrame::WriteFrame()
{
    auto& c = static_cast<TConnectionOracle&>(Connection());
    FServer->setText(c.Server());
    FUserName->setText(c.UserName());
    FPassword->setText(c.Password());
    FSavePassword->setChecked(c.SavePassword());
}

void TConnectionOracleFrame::ReadFrame()
{
    // The cast holds because CreateFrame chose this frame by the connection's class name.
    auto& c = static_cast<TConnectionOracle&>(Connection());
    c.SetServer(FServer->text());
    c.SetUserName(FUserName->text());
    // The password is copied even when Save password is unchecked. The check box only sets the
    // connection's SavePassword flag.
    c.SetPassword(FPassword->text());
    c.SetSavePassword(FSavePassword->isChecked());
}
