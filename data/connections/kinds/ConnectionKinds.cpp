#include "data/connections/kinds/ConnectionKinds.h"

#include "data/connections/abs/ConnectionABS.h"
#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/ado/ConnectionMDBXLS.h"
#include "data/connections/bde/ConnectionBDE.h"
#include "data/connections/ib/ConnectionIB.h"
#include "data/connections/mssql/ConnectionMSSQL.h"
#include "data/connections/mysql/ConnectionMySQL.h"
#include "data/connections/oracle/ConnectionOracle.h"
#include "data/connections/pervasive/ConnectionPSQL.h"
#include "data/connections/postgre/ConnectionPostgre.h"
#include "data/connections/sqlite/ConnectionSQLite.h"
#include "data/connections/txt/ConnectionTXT.h"
#include "data/connections/xml/ConnectionXML.h"

bool IsBDEAvailable()
{
    return false;
}

void RegisterConnections()
{
    // The order of the dataset dialog's list.
    RegisterConnectionClass(TConnectionMDBXLS::StaticClassInfo());
    RegisterConnectionClass(TConnectionADO::StaticClassInfo());
    // Report files with BDE queries still load and save; the kind is offered
    // for new queries only where the engine exists.
    if (IsBDEAvailable())
        RegisterConnectionClass(TConnectionBDE::StaticClassInfo());
    else
        RegisterClass(TConnectionBDE::StaticClassInfo());
    RegisterTxtConnectionClasses();
    RegisterConnectionClass(TConnectionTXT::StaticClassInfo());
    RegisterConnectionClass(TConnectionMySQL::StaticClassInfo());
    RegisterConnectionClass(TConnectionSQLite::StaticClassInfo());
    RegisterConnectionClass(TConnectionIB::StaticClassInfo());
    RegisterXmlConnectionClasses();
    RegisterConnectionClass(TConnectionXML::StaticClassInfo());
    RegisterConnectionClass(TConnectionABS::StaticClassInfo());
    RegisterConnectionClass(TConnectionMSSQL::StaticClassInfo());
    RegisterConnectionClass(TConnectionPSQL::StaticClassInfo());
    RegisterConnectionClass(TConnectionOracle::StaticClassInfo());
    RegisterConnectionClass(TConnectionPostgre::StaticClassInfo());
}
