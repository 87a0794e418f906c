/*
 * Builds the settings panel of a MySQL connection: host, port, user name, password, save-password
 * flag and database name. WriteFrame shows the port as a decimal number. ReadFrame converts the
 * port back, and the conversion can raise.
 */
#include "data/connections_widgets/ConnectionMySQLFrame.h"

#include "data/connections/mysql/ConnectionMySQL.h"

#include <QCheckBox>
#include <QLineEdit>

TConnectionMySQLFrame::TConnectionMySQLFrame(TConnection& connection, QWidget* parent)
    : TConnectionFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionMySQLFrame"));
    AddHeading();
    FHost = AddEdit(QStringLiteral("&Host:"), QStringLiteral("eHost"));
    FPort = AddEdit(QStringLiteral("&Port:"), QStringLiteral("ePort"));
    FUserName = AddEdit(QStringLiteral("&Username:"), QStringLiteral("eUsername"));
    FPassword = AddPasswordEdit(QStringLiteral("Pa&ssword:"), QStringLiteral("ePassword"));
    FSavePassword = AddCheckBox(QStringLiteral("Save password"), QStringLiteral("cbSavePassword"));
    FDatabaseName = AddEdit(QStringLiteral("&Database Name:"), QStringLiteral("eDatabaseName"));
}

void TConnectionMySQLFrame::WriteFrame()
{
    auto& c = static_cast<TConnectionMySQL&>(Connection());
    FHost->setText(c.Host());
    // A port of 3306 shows as "3306".
    FPort->setText(QString::number(c.Port()));
    FUserName->setText(c.UserName());
    FPassword->setText(c.Password());
    FSavePassword->setChecked(c.SavePassword());
    FDatabaseName->setText(c.DatabaseName());
}

void TConnectionMySQLFrame::ReadFrame()
{
    auto& c = static_cast<TConnectionMySQL&>(Connection());
    // The port is converted before any setter runs. Non-numeric text therefore raises
    // EConvertError while the connection still holds all of its earlier values.
    const int port = PortOf(FPort);
    c.SetHost(FHost->text());
    c.SetPort(port);
    c.SetUserName(FUserName->text());
    c.SetPassword(FPassword->text());
    c.SetSavePassword(FSavePassword->isChecked());
    // The database name is taken as typed. Nothing here lists or checks it.
    c.SetDatabaseName(FDatabaseName->text());
}
