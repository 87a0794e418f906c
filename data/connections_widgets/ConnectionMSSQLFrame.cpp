/*
 * Builds the settings panel of an MSSQL connection. It holds host and database drop-downs, an
 * authentication choice, and login controls that are enabled only for SQL Server authentication.
 * Opening the host list reads the FreeTDS server names, once per frame. Opening the database list
 * connects with the current settings through ListFromServer on every drop-down.
 * eAuthenticationChange must run after any change of the authentication index, to keep the login
 * controls' enabled state in step.
 */
#include "data/connections_widgets/ConnectionMSSQLFrame.h"

#include "data/connections/mssql/ConnectionMSSQL.h"
#include "data/connections/odbc/FreeTds.h"
#include "data/connections_widgets/DropDownComboBox.h"
#include "engine/base/ExceptionBoundary.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// These indices follow the order of the items added to FAuthentication in the constructor.
const int WindowsAuthenticationIndex = 0;
const int ServerAuthenticationIndex = 1;
} // namespace

TConnectionMSSQLFrame::TConnectionMSSQLFrame(TConnection& connection, QWidget* parent)
    : TConnectionFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionMSSQLFrame"));
    AddHeading();
    FHost = AddComboBox(QStringLiteral("&Host:"), QStringLiteral("eHost"), true);
    FAuthentication = AddComboBox(QStringLiteral("&Authentication:"), QStringLiteral("eAuthentication"), false);
    // Items added to an empty, non-editable combo select index 0, Windows Authentication. As a
    // result, the call at the end of the constructor starts the login controls disabled.
    FAuthentication->addItems({QStringLiteral("Windows Authentication"), QStringLiteral("SQL Server Authentication")});
    FUserName = AddEdit(QStringLiteral("&Username:"), QStringLiteral("eUserName"));
    FPassword = AddPasswordEdit(QStringLiteral("&Password:"), QStringLiteral("ePassword"));
    FSavePassword = AddCheckBox(QStringLiteral("Save password"), QStringLiteral("cbSavePassword"));
    FDatabase = AddComboBox(QStringLiteral("&Database:"), QStringLiteral("eDatabase"), true);
    connect(FAuthentication, &QComboBox::currentIndexChanged, this, [this] { eAuthenticationChange(); });
    connect(FHost, &TDropDownComboBox::DropDown, this, GuardedSlot([this] { eHostDropDown(); }));
    connect(FDatabase, &TDropDownComboBox::DropDown, this, GuardedSlot([this] { eDatabaseDropDown(); }));
    eAuthenticationChange();
}

bool TConnectionMSSQLFrame::ServerAuthentication() const
{
    return FAuthentication->currentIndex() == ServerAuthenticationIndex;
}

void TConnectionMSSQLFrame::WriteFrame()
{
    auto& c = static_cast<TConnectionMSSQL&>(Connection());
    FHost->setEditText(c.Server());
    FDatabase->setEditText(c.Database());
    // Under Windows authentication the login controls are not written, so they keep whatever they
    // held.
    if (c.Authentication() == auServer) {
        FAuthentication->setCurrentIndex(ServerAuthenticationIndex);
        FUserName->setText(c.UserName());
        FPassword->setText(c.Password());
        FSavePassword->setChecked(c.SavePassword());
    } else {
        FAuthentication->setCurrentIndex(WindowsAuthenticationIndex);
    }
    // Called directly because setCurrentIndex sends no signal when the index does not change.
    eAuthenticationChange();
}

void TConnectionMSSQLFrame::ReadFrame()
{
    auto& c = static_cast<TConnectionMSSQL&>(Connection());
    // currentText of an editable combo is the text typed, whether or not it is in the list.
    c.SetServer(FHost->currentText());
    c.SetDatabase(FDatabase->currentText());
    if (ServerAuthentication()) {
        c.SetAuthentication(auServer);
        c.SetUserName(FUserName->text());
        c.SetPassword(FPassword->text());
        c.SetSavePassword(FSavePassword->isChecked());
    } else {
        // The login settings keep their values for a later switch back.
        c.SetAuthentication(auWindows);
    }
}

void TConnectionMSSQLFrame::eAuthenticationChange()
{
    const bool server = ServerAuthentication();
    // LabelOf can return nullptr, and the check box has no label of its own, so each widget is
    // checked before use.
    for (QWidget* w : std::initializer_list<QWidget*>{FUserName, FPassword, FSavePassword, LabelOf(FUserName), LabelOf(FPassword)})
        if (w)
            w->setEnabled(server);
}

void TConnectionMSSQLFrame::eHostDropDown()
{
    // The configured servers are read once in the life of the frame.
    if (FHostsListed)
        return;
    // The wait cursor covers the read of the configured server names.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FHost->SetItems(FreeTdsServerNames());
    QApplication::restoreOverrideCursor();
    // The flag is set only after the list is filled, so a read that raises is tried again on the
    // next drop-down.
    FHostsListed = true;
}

void TConnectionMSSQLFrame::eDatabaseDropDown()
{
    auto& c = static_cast<TConnectionMSSQL&>(Connection());
    // The lambda holds the connection by reference. ListFromServer has already copied the frame
    // into it and connected before the names are asked for.
    ListFromServer(FDatabase, [&c](TStrings& names) { c.GetDatabaseNames(names); });
}
