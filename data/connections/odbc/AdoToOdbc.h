#pragma once
// Turns an ADO connection string into an ODBC connection string for
// unixODBC, which stands in for ADO on this system:
//   - ODBC strings ("Driver=", "DSN=", "FileDSN=") pass through; so do the
//     parts of a string for the OLE DB provider for ODBC ("MSDASQL"), whose
//     "Data Source" names the DSN and whose "Extended Properties" hold an
//     ODBC string;
//   - the SQL Server providers go to the FreeTDS driver (server, database,
//     user and password, or a trusted sign-on);
//   - the Jet and ACE providers open Access databases through the MDBTools
//     driver (read-only); Excel files have no ODBC driver here;
//   - any other provider raises "OLE DB provider <name> is not available".
// ADO's own parts ("Provider", "Persist Security Info") never reach ODBC;
// "User ID" and "Password" become UID and PWD.

#include <QString>

struct TOdbcTranslation
{
    QString ConnectionString;   // for Qt's QODBC driver
    QString AccessFile;         // the Access database file, when MDBTools opens one
};

// Raises EDatabaseError for strings no driver here can open.
TOdbcTranslation TranslateAdoToOdbc(const QString& ado);

// Whether the provider names an Excel workbook (by its extended properties
// or the file's extension).
bool IsExcelDataSource(const QString& dataSource, const QString& extendedProperties);
