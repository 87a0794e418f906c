#pragma once
// The settings frame of MSSQL: the server (its list holds the servers
// FreeTDS is configured with), the authentication, the login for SQL Server
// authentication and the database (its list is read from the server).

#include "data/connections_widgets/ConnectionFrame.h"

class TConnectionMSSQLFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    explicit TConnectionMSSQLFrame(TConnection& connection, QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

private:
    TDropDownComboBox* FHost;
    TDropDownComboBox* FAuthentication;
    QLineEdit* FUserName;
    QLineEdit* FPassword;
    QCheckBox* FSavePassword;
    TDropDownComboBox* FDatabase;
    bool FHostsListed = false;

    bool ServerAuthentication() const;
    void eAuthenticationChange();
    void eHostDropDown();
    void eDatabaseDropDown();
};
