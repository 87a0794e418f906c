#pragma once
// TConnectionMSSQL: a Microsoft SQL Server database, reached through the
// FreeTDS ODBC driver. With SQL Server authentication the user name and
// password are sent (and asked for when the password is not saved); with
// Windows authentication FreeTDS signs on with the user's Kerberos ticket
// and nothing is asked.

#include "data/connections/ServerConnection.h"

#include "platform/classes/TypeInfo.h"

enum TMSAuthentication : int { auWindows = 0, auServer = 1 };
const EnumInfo& MSAuthenticationInfo();

class TConnectionMSSQL : public TServerConnection
{
    LM_CLASS(TConnectionMSSQL)
public:
    TConnectionMSSQL();

    const QString& Server() const { return FServer; }
    void SetServer(const QString& value) { FServer = value; }
    TMSAuthentication Authentication() const { return FAuthentication; }
    void SetAuthentication(TMSAuthentication value) { FAuthentication = value; }
    const QString& Database() const { return FDatabase; }
    void SetDatabase(const QString& value) { FDatabase = value; }

    void Assign(const TPersistent* source) override;
    void GetFieldNames(const QString& tableName, TStrings& list) override;
    void GetDescription(TStrings& lines) override;
    QString GetSummary() override { return FDatabase + QStringLiteral(" on ") + FServer; }
    QString GetTypeName() const override { return QStringLiteral("MSSQL"); }
    TSqlDialect QueryDialect() const override { return TSqlDialect::TransactSQL; }
    QString GetPreviewSQL(const QString& tableName) override;
    QString GetTableStructure(const QString& tableName) override;
    // The server's databases, in name order; the connection must be connected.
    void GetDatabaseNames(TStrings& list);

    // The ODBC string Connect opens, with the given login.
    QString OdbcConnectionString(const QString& userName, const QString& password);

    // One column as the structure query lists it.
    struct TStructureColumn
    {
        QString Name;
        int Length = 0;
        QString TypeName;
        bool Variable = false;   // the type takes a length
        int IsNullable = 0;
    };
    // The statement text of the structure: "CREATE TABLE t(" with a line per
    // column; "Unable to retrieve struct" without columns.
    static QString StructureText(const QString& tableName, const std::vector<TStructureColumn>& columns);
    // The object name the structure query looks for: the name after the
    // first ".", else the whole name.
    static QString StructureObjectName(const QString& tableName);

protected:
    QString DriverName() const override { return QStringLiteral("QODBC"); }
    void ConfigureDatabase(QSqlDatabase& db) override;
    void MakeSessionReadOnly(QSqlDatabase& db) override;
    QString QuotePlainName(const QString& name) const override { return u'[' + name + u']'; }

private:
    QString FServer;
    TMSAuthentication FAuthentication = auServer;
    QString FDatabase;
};
