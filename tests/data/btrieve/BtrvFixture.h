#pragma once
// Btrieve tables for tests: the client library is our record manager
// (libWBTRV32.so of this build), files live in a temporary folder, and a
// table is defined by its fields and indexes and then created and opened.

#include "data/btrieve/BtrieveApi.h"
#include "data/btrieve/BtrvDatabase.h"
#include "data/btrieve/BtrvTable.h"
#include "data/btrieve/DDFMgr.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace lm::test {

// Points the binding at the record manager of this build.
void UseOurRecordManager();

class BtrvFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir Dir;
    QString PathOf(const QString& name) const { return Dir.path() + QLatin1Char('/') + name; }
    // A table over a new file: Define adds fields and indexes (numbered in
    // their order), the file is created from them and the table opened.
    std::unique_ptr<TBTRVTable> NewTable(const QString& file, const std::function<void(TBTRVTable&)>& define,
                                         int fileFlags = 0, bool open = true);
    // The call log of the record manager while F runs.
    QString CallLogOf(const std::function<void()>& f);
    TBtrieveTestControl Control;
};

// Adds an index of one or more fields to a table definition.
void AddIndex(TBTRVTable& table, const QString& name, const QStringList& fields, unsigned flags);

// The records of a file as the engine holds them, in physical order.
QList<QByteArray> RawRecords(const QString& path);

// The lines of a call log as "op" numbers (with the key number for keyed ones).
QStringList Operations(const QString& log);

} // namespace lm::test
