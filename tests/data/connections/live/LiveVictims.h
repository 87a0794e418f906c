#pragma once
// A victim for the attacks of hostile reports: a table lm_victim (id,
// region, n) of three rows on one connection kind, built with an ordinary
// connection, and the count the kind's own client makes of it, which must
// not change whatever a report does. The PostgreSQL victim also holds the
// large object 4711 and a function lm_purge() that deletes the rows, the
// MariaDB one the same function, the Firebird one a procedure lm_purge, a
// function lm_fpurge, a procedure lm_apurge that deletes in an autonomous
// transaction and the sequence lm_gen.

#include "data/connections/Connection.h"

#include <QString>

#include <memory>

namespace lm::test {

class TVictimRig
{
public:
    virtual ~TVictimRig() = default;
    // A connection of the kind to the victim's database, not connected.
    virtual std::unique_ptr<TConnection> Create() = 0;
    virtual void Build() = 0;
    virtual QString Count() = 0;
};

std::unique_ptr<TVictimRig> PostgreVictim(bool odbc);
std::unique_ptr<TVictimRig> MySQLVictim();
std::unique_ptr<TVictimRig> FirebirdVictim();
std::unique_ptr<TVictimRig> SqliteVictim(bool odbc);
std::unique_ptr<TVictimRig> FileVictim(bool xml);

// The file a MariaDB report would have its server write (INTO OUTFILE); the
// MariaDB victim counts it as a change.
QString VictimOutFile();

} // namespace lm::test
