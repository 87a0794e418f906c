#pragma once
// What the connection kinds over TSqlDataSet queries do alike: take a
// dataset handed back to them, bind parameter values and reopen a query
// with filter conditions.

#include "data/connections/Connection.h"
#include "data/connections/SqlDataSet.h"
#include "platform/core/Exceptions.h"

// The dataset as the connection's own query class; raises
// "Invalid class typecast" for a dataset of another kind.
template <typename Q>
Q* CheckedSqlQuery(TDataSet* dataSet)
{
    auto* query = ObjectCast<Q>(dataSet);
    if (!query)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return query;
}

// Sets, for every value whose name matches one of the query's parameters,
// that parameter's value.
inline void SetSqlParamValues(TSqlDataSet& query, const TLumariParams* params)
{
    if (!params)
        return;
    for (const auto& param : *params)
        if (TSqlParam* target = query.FindParam(param->Name))
            target->Value = param->Value;
}

// Sets the SQL text that holds the filter conditions already
// (TConnection::FilteredQueryText), binds the filter values and then the
// parameters (which win) and opens the closed query.
inline void OpenSqlQueryWithFilters(TSqlDataSet& query, const QString& filteredSql, const TLumariParams* params,
                                    const TLumariFilterItems* filters)
{
    query.SetSQL(filteredSql);
    TLumariParams filterValues;
    TConnection::FilterParamValues(filters, filterValues);
    SetSqlParamValues(query, &filterValues);
    SetSqlParamValues(query, params);
    query.Open();
}
