/*
 * Publishes the ADO connection string through the class registry, coding it with the stored-string
 * encoder when Coded is set, while the base class keeps the plain text.
 */
#include "data/connections/ado/ConnectionADO.h"

#include "data/passwords/StoredStrings.h"

const ClassInfo& TConnectionADO::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TConnectionADO, TCustomConnectionADO>(QStringLiteral("TConnectionADO"))
            .String(QStringLiteral("ConnectionString"), &TConnectionADO::ConnectionString,
                    &TConnectionADO::SetConnectionString)
            .Build();
    return info;
}

QString TConnectionADO::ConnectionString() const
{
    return Coded() ? EncodeStoredString(ConnectionStringText()) : ConnectionStringText();
}

void TConnectionADO::SetConnectionString(const QString& value)
{
    // Decoding on the way in keeps the base's text plain for the ODBC translation at Connect; the
    // published form is worked out on each read, so it follows any later change of Coded.
    SetConnectionStringText(Coded() ? DecodeStoredString(value) : value);
}
