/*
 * Builds the settings panel of an InterBase/Firebird connection: a database file with a browse
 * button, user name, password and a save-password check box. The constructor lays out the rows,
 * WriteFrame fills them from the connection, and ReadFrame copies them back.
 */
#include "data/connections_widgets/ConnectionIBFrame.h"

#include "data/connections/ib/ConnectionIB.h"

#include <QCheckBox>
#include <QLineEdit>

TConnectionIBFrame::TConnectionIBFrame(TConnection& connection, QWidget* parent) : TConnectionFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionIBFrame"));
    AddHeading();
    FDatabase = AddBrowseEdit(QStringLiteral("&Database:"), QStringLiteral("eDatabase"), QStringLiteral("btnDatabaseName"), [this] {
        // The browse dialog starts at the file in the edit, and its filter offers .fdb and .gdb
        // files first.
        BrowseFileInto(FDatabase, QStringLiteral("Firebird/Interbase Database Files (*.fdb;*.gdb)|*.fdb;*.gdb|All Files (*.*)|*.*"));
    });
    FUserName = AddEdit(QStringLiteral("&Username:"), QStringLiteral("eUserName"));
    FPassword = AddPasswordEdit(QStringLiteral("&Password:"), QStringLiteral("ePassword"));
    FSavePassword = AddCheckBox(QStringLiteral("Save password"), QStringLiteral("cbSavePassword"));
}

void TConnectionIBFrame::WriteFrame()
{
    // The cast holds because CreateFrame chose this frame by the connection's class name.
    auto& c = static_cast<TConnectionIB&>(Connection());
    FDatabase->setText(c.DatabaseName());
    FUserName->setText(c.UserName());
    FPassword->setText(c.Password());
    FSavePassword->setChecked(c.SavePassword());
}

void TConnectionIBFrame::ReadFrame()
{
    auto& c = static_cast<TConnectionIB&>(Connection());
    // Each setter takes the control's text as typed; no value is checked here.
    c.SetDatabaseName(FDatabase->text());
    c.SetUserName(FUserName->text());
    c.SetPassword(FPassword->text());
    c.SetSavePassword(FSavePassword->isChecked());
}
