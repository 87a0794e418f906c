/*
 * Lists the installed ODBC drivers or data sources: it opens a temporary ODBC 3 environment and
 * steps through the driver manager's list with the given enumeration function. A list that can't
 * be read gives an empty result rather than an error.
 */
#include "data/connections/odbc/OdbcCatalog.h"

#include "data/connections/odbc/QuietOdbcFiles.h"

#include <sql.h>
#include <sqlext.h>

namespace {
// Walks one of unixODBC's lists (drivers or data sources) by their names.
template <typename Next>
QStringList OdbcNames(Next next)
{
    QStringList names;
    UseQuietOdbcFiles();   // a first environment handle starts the trace
    SQLHENV env = SQL_NULL_HENV;
    // Without an environment handle nothing is listed.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[512];
    SQLCHAR extra[1024];
    SQLSMALLINT nameLength = 0, extraLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call asks for the first entry and later calls for the next; the loop ends when a
    // call no longer succeeds, the end of the list included.
    while (SQL_SUCCEEDED(next(env, direction, name, SQLSMALLINT(sizeof name), &nameLength, extra,
                              SQLSMALLINT(sizeof extra), &extraLength))) {
        const QString entry = QString::fromUtf8(reinterpret_cast<const char*>(name));
        // A name repeated across files is kept once.
        if (!names.contains(entry))
            names << entry;
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}
} // namespace

QStringList OdbcDriverNames()
{
    return OdbcNames(SQLDrivers);
}

QStringList OdbcDataSourceNames()
{
    return OdbcNames(SQLDataSources);
}
