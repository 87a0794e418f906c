#pragma once
// One client of the record manager, named by the 16-byte client ID block of
// BTRCALLID (BTRCALL calls as the client whose block is all zeros). A
// client owns its transaction: every store it writes while the transaction
// runs joins it, and End or Abort Transaction commits or rolls back each.

#include "platform/btrieve/BtrieveCodes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace btr {

class FileStore;

class Client
{
public:
    using Id = std::array<uint8_t, kClientIdSize>;
    explicit Client(const Id& id) : FId(id) {}

    const Id& ClientId() const { return FId; }
    bool InTransaction() const { return FInTransaction; }
    int Begin();
    // Commits (or rolls back) every store that joined; status 39 without a
    // transaction.
    int End(bool commit);
    void AddTransactionStore(FileStore* store) { FStores.push_back(store); }
    void RemoveTransactionStore(FileStore* store) { std::erase(FStores, store); }

private:
    Id FId;
    bool FInTransaction = false;
    std::vector<FileStore*> FStores;
};

} // namespace btr
