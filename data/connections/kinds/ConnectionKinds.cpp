#include "data/connections/kinds/ConnectionKinds.h"

#include "data/connections/sqlite/ConnectionSQLite.h"

bool IsBDEAvailable()
{
    return false;
}

void RegisterConnections()
{
    // The other kinds join here, each in its place of the list.
    RegisterConnectionClass(TConnectionSQLite::StaticClassInfo());
}
