#pragma once
// The ODBC drivers and data sources unixODBC knows (odbcinst.ini, the
// system odbc.ini and the user's, or the file ODBCINI names).

#include <QStringList>

QStringList OdbcDriverNames();
QStringList OdbcDataSourceNames();
