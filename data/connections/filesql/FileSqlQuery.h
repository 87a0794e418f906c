#pragma once
// TFileSqlQuery: a query dataset over a file connection's engine. It holds
// its own rows (as every SQL dataset does) and keeps the engine alive while
// it exists, so it outlives a connection that disconnects or goes; it is
// then read-only. Opening fills the tables it reads; a query over the
// columns of one text table can be edited, and each post or delete is
// written to the file at once.

#include "data/connections/SqlDataSet.h"

#include <memory>

class TFileSqlEngine;

class TFileSqlQuery : public TSqlDataSet
{
    LM_CLASS(TFileSqlQuery)
public:
    TFileSqlQuery(TComponent* owner, std::shared_ptr<TFileSqlEngine> engine);
    ~TFileSqlQuery() override;

    TFileSqlEngine* Engine() const { return FEngine.get(); }
    // Moves a closed query to another engine (the connection connected anew).
    void SetEngine(std::shared_ptr<TFileSqlEngine> engine);
    // A report query: its statement must be one query that only reads; it
    // runs while the engine refuses changes, so no file is ever written.
    bool ReadsOnly() const { return FReadsOnly; }
    void SetReadsOnly(bool value) { FReadsOnly = value; }

protected:
    void InternalOpen() override;
    bool GetCanModify() const override;
    void DoAfterPost() override;
    void DoAfterDelete() override;

private:
    std::shared_ptr<TFileSqlEngine> FEngine;
    bool FReadsOnly = false;
};
