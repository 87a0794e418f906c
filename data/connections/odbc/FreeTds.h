#pragma once
// Microsoft SQL Server through the FreeTDS ODBC driver.

#include <QString>
#include <QStringList>

// The servers FreeTDS is configured with: the section names of the file
// named by FREETDSCONF, else of ~/.freetds.conf and the system's
// freetds.conf, without "global", each once, in file order. Nothing is
// looked for on the network.
QStringList FreeTdsServerNames();

// Where FreeTDS is told to write its log of every session: the environment's
// TDSDUMP or TDSDUMPCONFIG ("TDSDUMP" in Section, File empty), else the
// first "dump file" of a section of the configuration files read as for
// FreeTdsServerNames; an empty Value when none is.
struct TFreeTdsDump
{
    QString File;
    QString Section;
    QString Value;
};
TFreeTdsDump FreeTdsDumpSetting();

// The ODBC string for the FreeTDS driver. Server is a configured server
// name, a host, "host\instance" or "host,port". With Trusted the driver signs
// on with the user's Kerberos ticket (Trusted_Connection); otherwise it
// sends the user name and password.
QString FreeTdsConnectionString(const QString& server, const QString& database, const QString& userName,
                                const QString& password, bool trusted);
