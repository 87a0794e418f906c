#pragma once
// TServerConnection: the base of the SQL kinds that log in to a server
// (MySQL, MSSQL, InterBase/Firebird, PostgreSQL). It holds the user name,
// the password (plain in memory, published coded) and whether the report
// file keeps the password; a kind publishes them in its own order.

#include "data/connections/SqlConnection.h"

class TServerConnection : public TSqlConnection
{
    LM_CLASS(TServerConnection)
public:
    const QString& UserName() const { return FUserName; }
    virtual void SetUserName(const QString& value) { FUserName = value; }
    // The plain password.
    const QString& Password() const { return FPassword; }
    virtual void SetPassword(const QString& value) { FPassword = value; }
    bool SavePassword() const { return FSavePassword; }
    void SetSavePassword(bool value) { FSavePassword = value; }
    // Set by the dataset dialog on its own connection while its Test logs
    // in: without a saved password, a password typed in the settings is
    // used instead of asking. Neither stored nor copied by Assign, so a
    // report never logs in with a password it does not keep.
    void SetTypedPasswordUsed(bool value) { FTypedPasswordUsed = value; }
    // The password as report files carry it (EncodeStoredString).
    QString CodedPassword() const;
    void SetCodedPassword(const QString& value);

    bool IsServerDatabase() override { return true; }

protected:
    QString FUserName;
    QString FPassword;
    bool FSavePassword = false;
    bool FTypedPasswordUsed = false;

    // Whether a login takes the held password without asking.
    bool PasswordAtHand() const { return FSavePassword || (FTypedPasswordUsed && !FPassword.isEmpty()); }
    // The user name and password to log in with, each through
    // PrepareConnectionString; when the password is not at hand, the login
    // prompt asks for both, starting from the user name and an empty
    // password (Cancel ends the action silently). The connection's own
    // settings stay as they are.
    void LoginValues(QString& userName, QString& password);
    // Copies the login settings of another server connection.
    void AssignLogin(const TServerConnection& other);
};
