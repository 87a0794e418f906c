#pragma once
// TConnectionADO: a source given by any ADO connection string, which
// report files keep coded when the connection's Coded is set.

#include "data/connections/ado/CustomConnectionADO.h"

class TConnectionADO : public TCustomConnectionADO
{
    LM_CLASS(TConnectionADO)
public:
    // The published form: coded when Coded is set, else plain.
    QString ConnectionString() const;
    void SetConnectionString(const QString& value);

    QString GetTypeName() const override { return QStringLiteral("ADO"); }

protected:
    QString PublishedConnectionString() const override { return ConnectionString(); }
};
