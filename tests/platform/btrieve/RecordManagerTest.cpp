// The record manager's operations and statuses through its call interface.

#include "ManagerFixture.h"

#include "platform/btrieve/RecordManager.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace lm::test;
using namespace btr;

namespace {

// Records of 12 bytes: a unique id (2), a name (8, duplicates allowed,
// case-insensitive), a code (2, not modifiable, null when zero).
constexpr uint16_t kLength = 12;
// Key 0 has no flags, so ids are unique and cannot be updated. Key 2 skips records whose code
// equals the null value 0.
std::vector<KeySpec> PeopleKeys()
{
    return {{{1, 2, 0, dtInteger}},
            {{3, 8, kfDuplicates | kfModifiable | kfCaseInsensitive, dtString}},
            {{11, 2, kfDuplicates | kfNull, dtInteger, 0}}};
}

// 2 + 8 + 2 bytes make up the 12-byte kLength. The name is space-padded or cut to 8.
std::string Person(int id, const std::string& name, int code)
{
    return I16(int16_t(id)) + Padded(name, 8) + I16(int16_t(code));
}

int IdOf(const std::string& record)
{
    return int16_t(ReadU16(record.data()));
}

// Ids of the records read from First (or Last) along a key.
std::vector<int> Ids(BtrFile& f, int8_t key, bool forward = true)
{
    std::vector<int> ids;
    // A negative key number walks in physical order with the Step operations, and any other key
    // uses the Get operations along that key.
    const uint16_t first = key < 0 ? (forward ? opStepFirst : opStepLast) : (forward ? opGetFirst : opGetLast);
    const uint16_t next = key < 0 ? (forward ? opStepNext : opStepPrevious) : (forward ? opGetNext : opGetPrevious);
    // Any nonzero status ends the list, whether it is end of file or an error.
    for (int st = f.Call(first, {}, key, kLength); st == 0; st = f.Call(next, {}, key, kLength))
        ids.push_back(IdOf(f.Record));
    return ids;
}

} // namespace

class BtrieveManager : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    // Dir is declared before People, so the folder exists when the file is created and outlives
    // its closing.
    BtrFile People{Dir, "people.btr", kLength, PeopleKeys()};
    // The insert order 3, 1, 2, 4 makes physical order differ from id order. "smith" and "SMITH"
    // are duplicates under the case-insensitive name key, and Jones's code 0 is null.
    void Fill()
    {
        ASSERT_EQ(People.Insert(Person(3, "smith", 7)), 0);
        ASSERT_EQ(People.Insert(Person(1, "Jones", 0)), 0);
        ASSERT_EQ(People.Insert(Person(2, "SMITH", 7)), 0);
        ASSERT_EQ(People.Insert(Person(4, "Adams", 5)), 0);
    }
};


TEST_F(BtrieveManager, KeysOrderRecordsAndKeepDuplicatesInInsertOrder)
{
    Fill();
    EXPECT_EQ(Ids(People, -1), (std::vector<int>{3, 1, 2, 4}));            // physical order
    EXPECT_EQ(Ids(People, 0), (std::vector<int>{1, 2, 3, 4}));
    // Names sort Adams(4), Jones(1), smith(3), SMITH(2).
    EXPECT_EQ(Ids(People, 1), (std::vector<int>{4, 1, 3, 2}));             // smith before SMITH: inserted first
    // Backwards, the duplicates also come in reverse: SMITH before smith.
    EXPECT_EQ(Ids(People, 1, false), (std::vector<int>{2, 3, 1, 4}));
    // The codes are 5 for id 4 and 7 for ids 3 and 2, in insert order.
    EXPECT_EQ(Ids(People, 2), (std::vector<int>{4, 3, 2}));                // code 0 is a null key: left out
    // The key value of the record read comes back in the key buffer.
    ASSERT_EQ(People.Call(opGetFirst, {}, 1, kLength), 0);
    EXPECT_EQ(People.Key.substr(0, 8), Padded("Adams", 8));
}

TEST_F(BtrieveManager, KeyedSearchesFindOrAnswerNotFoundAndEnd)
{
    Fill();
    struct Search
    {
        uint16_t Op;
        std::string Key;
        int Status;
        int Id;
    };
    // Traced on the name key: ≥ "b" skips Adams to Jones(1), > "jones" passes both spellings of
    // Jones to smith(3), and < "Jones" gives Adams(4).
    const Search searches[] = {
        {opGetEqual, Padded("SMITH", 8), 0, 3},          // case-insensitive: the first of the duplicates
        {opGetEqual, Padded("Brown", 8), stKeyNotFound, 0},
        {opGetGreaterOrEqual, Padded("b", 8), 0, 1},
        {opGetGreater, Padded("jones", 8), 0, 3},
        {opGetLess, Padded("Jones", 8), 0, 4},
        {opGetLessOrEqual, Padded("Jones", 8), 0, 1},
        {opGetLess, Padded("A", 8), stEndOfFile, 0},
        {opGetGreater, Padded("Z", 8), stEndOfFile, 0},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.Key + " op " + std::to_string(s.Op));
        // Each search passes its own key, which replaces the key buffer left by the previous one.
        EXPECT_EQ(People.Call(s.Op, {}, 1, kLength, s.Key), s.Status);
        if (s.Status == 0) {
            EXPECT_EQ(IdOf(People.Record), s.Id);
        }
    }
    // The file has only keys 0 to 2.
    EXPECT_EQ(People.Call(opGetEqual, {}, 7, kLength, I16(1)), stInvalidKeyNumber);
}

TEST_F(BtrieveManager, WritesAnswerDuplicateAndUnmodifiableKeyStatuses)
{
    Fill();
    // Id 2 is already on unique key 0.
    EXPECT_EQ(People.Insert(Person(2, "Other", 1)), stDuplicateKey);
    // Update works on the current record, so id 4 is read first.
    ASSERT_EQ(People.Call(opGetEqual, {}, 0, kLength, I16(4)), 0);
    EXPECT_EQ(People.Call(opUpdate, Person(5, "Adams", 5), 0), stModifiableKeyChanged);   // the id is not modifiable
    EXPECT_EQ(People.Call(opUpdate, Person(4, "Zed", 5), 0), 0);                          // the name is
    // "Zed" now sorts after SMITH: 1, 3, 2, 4.
    EXPECT_EQ(Ids(People, 1), (std::vector<int>{1, 3, 2, 4}));
    // A failed insert leaves nothing behind.
    EXPECT_EQ(Ids(People, -1), (std::vector<int>{3, 1, 2, 4}));
}

TEST_F(BtrieveManager, NextAndPreviousContinueFromADeletedRecord)
{
    Fill();
    ASSERT_EQ(People.Call(opGetEqual, {}, 0, kLength, I16(2)), 0);
    // The address is taken before the delete, for the Get Direct check below.
    const uint32_t deleted = People.Position();
    ASSERT_EQ(People.Call(opDelete), 0);
    // With no current record, both Get Position and a second Delete fail.
    EXPECT_EQ(People.Call(opGetPosition, {}, 0, 4), stInvalidPositioning);
    EXPECT_EQ(People.Call(opDelete), stInvalidPositioning);
    // Along key 0, the next record after deleted id 2 is id 3.
    ASSERT_EQ(People.Call(opGetNext, {}, 0, kLength), 0);
    EXPECT_EQ(IdOf(People.Record), 3);
    ASSERT_EQ(People.Call(opGetEqual, {}, 0, kLength, I16(1)), 0);
    // Starting from id 1, id 2 is no longer there, so Next also gives 3.
    ASSERT_EQ(People.Call(opGetNext, {}, 0, kLength), 0);
    EXPECT_EQ(IdOf(People.Record), 3);
    // A deleted address is gone for Get Direct.
    EXPECT_EQ(People.Call(opGetDirect, I32(int32_t(deleted)), -1, kLength), stInvalidRecordAddress);
    // A 1920-byte buffer holds the Stat answer. The record count drops from 4 to 3.
    EXPECT_EQ(People.Call(opStat, {}, -1, 1920), 0);
    EXPECT_EQ(ReadU32(People.Record.data() + layout::RecordCount), 3u);
}

TEST_F(BtrieveManager, GetDirectPositionsOnAnAddressForTheNextMove)
{
    Fill();
    ASSERT_EQ(People.Call(opGetEqual, {}, 1, kLength, Padded("jones", 8)), 0);
    const uint32_t jones = People.Position();
    // Step Last moves elsewhere first, so the next assertion shows that Get Direct itself
    // repositions.
    ASSERT_EQ(People.Call(opStepLast, {}, -1, kLength), 0);
    ASSERT_EQ(People.Call(opGetDirect, I32(int32_t(jones)), 1, kLength), 0);
    EXPECT_EQ(IdOf(People.Record), 1);
    // Get Direct with key 1 made Jones current on the name key, so Next goes to smith(3).
    ASSERT_EQ(People.Call(opGetNext, {}, 1, kLength), 0);
    EXPECT_EQ(IdOf(People.Record), 3);
    EXPECT_EQ(People.Call(opGetDirect, I32(99999), -1, kLength), stInvalidRecordAddress);
}

TEST_F(BtrieveManager, StatDescribesTheFileAndItsKeys)
{
    Fill();
    ASSERT_EQ(People.Call(opStat, {}, -1, 1920), 0);
    const std::string& s = People.Record;
    // Stat returns the file spec and one key entry per segment, and the three keys here have one
    // segment each.
    ASSERT_EQ(s.size(), size_t(kFileSpecSize + 3 * kKeySpecSize));
    EXPECT_EQ(ReadU16(s.data() + layout::RecordLength), kLength);
    EXPECT_EQ(uint8_t(s[layout::KeyCount]), 3);
    EXPECT_EQ(ReadU32(s.data() + layout::RecordCount), 4u);
    const char* key1 = s.data() + kFileSpecSize + kKeySpecSize;
    EXPECT_EQ(ReadU16(key1 + layout::KeyPosition), 3);
    EXPECT_EQ(ReadU16(key1 + layout::KeyLength), 8);
    // The flags come back with the kfExtendedType bit that FileSpecBytes added.
    EXPECT_EQ(ReadU16(key1 + layout::KeyFlags), kfDuplicates | kfModifiable | kfCaseInsensitive | kfExtendedType);
    EXPECT_EQ(uint8_t(key1[layout::KeyNumber]), 1);
    // A short buffer takes what fits.
    EXPECT_EQ(People.Call(opStat, {}, -1, 20), stDataBufferTooShort);
    EXPECT_EQ(People.Record.size(), 20u);
}

TEST_F(BtrieveManager, OpenChecksNameOwnerAndModes)
{
    BtrFile other;
    other.Path = People.Path;
    // other shares People's path but has its own position block.
    EXPECT_EQ(other.Open(kOpenExclusive), stFileLocked);   // People has it open
    EXPECT_EQ(other.Open(kOpenReadOnly), 0);
    EXPECT_EQ(other.Insert(Person(9, "x", 1)), stAccessDenied);
    other.Close();

    // An owner name, required for any access (mode 0).
    EXPECT_EQ(People.Call(opSetOwner, std::string("secret\0", 7), 0, 0, "secret"), 0);
    People.Close();
    EXPECT_EQ(People.Open(), stInvalidOwner);
    EXPECT_EQ(People.Open(0, "wrong"), stInvalidOwner);
    EXPECT_EQ(People.Open(0, "secret"), 0);

    BtrFile missing;
    missing.Path = QString(Dir.path() + QStringLiteral("/none.btr")).toStdString();
    EXPECT_EQ(missing.Open(), stFileNotFound);
    QFile text(Dir.path() + QStringLiteral("/text.btr"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a data file, only some words in it\n");
    text.close();
    BtrFile notOurs;
    notOurs.Path = text.fileName().toStdString();
    // Write-only access let the words be written, but they do not form a data file.
    EXPECT_EQ(notOurs.Open(), stNotABtrieveFile);
    // notOurs never opened, so its position block is still zeroed.
    EXPECT_EQ(notOurs.Call(opStepFirst, {}, -1, 10), stFileNotOpen);

    // Create refuses to replace a file when asked not to.
    BtrFile creator;
    // Key number -1 on Create asks not to replace an existing file.
    EXPECT_EQ(creator.Call(opCreate, FileSpecBytes(kLength, PeopleKeys()), -1, 0, People.Path), stFileExists);
}

TEST_F(BtrieveManager, PercentagesAndFindPercentageAreInverse)
{
    // Ids 1 to 40 are inserted in order, with names p0 to p6 repeating.
    for (int i = 1; i <= 40; ++i)
        ASSERT_EQ(People.Insert(Person(i, "p" + std::to_string(i % 7), i)), 0);
    for (int target : {1, 10, 25, 40}) {
        // Percentages are in hundredths of a percent: target 10 gives 10*10000/40 = 2500, and
        // target 40 gives 10000.
        const std::string percent = I16(int16_t(target * 10000 / 40));
        ASSERT_EQ(People.Call(opGetByPercentage, percent, 0, kLength), 0);
        EXPECT_EQ(IdOf(People.Record), target);
        // On key 0, Find Percentage answers in a 4-byte buffer and returns the same value Get By
        // Percentage took.
        ASSERT_EQ(People.Call(opFindPercentage, std::string(4, '\0'), 0, 4), 0);
        EXPECT_EQ(ReadU32(People.Record.data()), uint32_t(target * 10000 / 40));
    }
    // Physically, Find Percentage takes the record's address.
    ASSERT_EQ(People.Call(opStepLast, {}, -1, kLength), 0);
    // With key -1 the data buffer carries the record address, and the last physical record gives
    // 10000.
    ASSERT_EQ(People.Call(opFindPercentage, I32(int32_t(People.Position())), -1, 4), 0);
    EXPECT_EQ(ReadU32(People.Record.data()), 10000u);
}

TEST_F(BtrieveManager, AutomaticNumbersFillZeroValues)
{
    BtrFile f(Dir, "auto.btr", 6, {{{1, 4, 0, dtAutoInc}}});
    // Zero in the 4-byte auto-increment field gets 1, written back into the returned record.
    ASSERT_EQ(f.Insert(I32(0) + "ab", 0), 0);
    EXPECT_EQ(ReadU32(f.Record.data()), 1u);   // the number comes back in the record
    ASSERT_EQ(f.Insert(I32(10) + "cd"), 0);
    // After an explicit 10, the next zero becomes 11.
    ASSERT_EQ(f.Insert(I32(0) + "ef"), 0);
    EXPECT_EQ(ReadU32(f.Record.data()), 11u);
    EXPECT_EQ(f.Insert(I32(10) + "gh"), stDuplicateKey);
}

TEST_F(BtrieveManager, VariableLengthRecordsAndChunks)
{
    // Records are at least 8 bytes, the fixed length, and may run longer.
    BtrFile f(Dir, "var.btr", 8, {{{1, 2, 0, dtInteger}}}, ffVarRecs);
    // This record is 2 + 6 + 3000 = 3008 bytes.
    ASSERT_EQ(f.Insert(I16(1) + "fixed." + std::string(3000, 'v')), 0);
    // 2 + 5 = 7 bytes is below the fixed 8.
    EXPECT_EQ(f.Insert(I16(2) + "short"), stDataBufferTooShort);   // below the fixed length
    // A read into the fixed length comes back cut.
    ASSERT_EQ(f.Call(opGetFirst, {}, 0, 8), stDataBufferTooShort);
    EXPECT_EQ(f.Record, I16(1) + "fixed.");
    const uint32_t addr = f.Position();
    // Get Direct/Chunk: address, random chunk, two chunks.
    std::string request = I32(int32_t(addr)) + I32(int32_t(kRandomChunk)) + I32(2) + I32(8) + I32(3) + I32(0)
        + I32(3006) + I32(10) + I32(0);
    ASSERT_EQ(f.Call(opGetDirect, request, kChunkKeyNumber, 100), 0);
    // The second chunk asks for 10 bytes at 3006 but only 3006 and 3007 exist, so 3 + 2 bytes come
    // back.
    EXPECT_EQ(f.Record, "vvv" "vv");   // the second chunk stops at the record's end
    // Update Chunk writes beyond the end (the gap is zeros), then truncates.
    ASSERT_EQ(f.Call(opGetFirst, {}, 0, 4000), 0);
    // One chunk of 4 bytes at offset 4000 lies past the record's 3008 bytes.
    std::string write = I32(int32_t(kRandomChunk)) + I32(1) + I32(4000) + I32(4) + I32(0) + "tail";
    ASSERT_EQ(f.Call(opUpdateChunk, write, 0), 0);
    ASSERT_EQ(f.Call(opGetFirst, {}, 0, 5000), 0);
    ASSERT_EQ(f.Record.size(), 4004u);
    // Bytes 3008 to 3999 were never written.
    EXPECT_EQ(f.Record.substr(3008, 4), std::string(4, '\0'));
    EXPECT_EQ(f.Record.substr(4000), "tail");
    ASSERT_EQ(f.Call(opUpdateChunk, I32(int32_t(kTruncateChunk)) + I32(10), 0), 0);
    ASSERT_EQ(f.Call(opGetFirst, {}, 0, 5000), 0);
    // Truncating at 10 keeps the 8 fixed bytes and two 'v'.
    EXPECT_EQ(f.Record, I16(1) + "fixed.vv");
    // Offset 4 is below the fixed length 8.
    EXPECT_EQ(f.Call(opUpdateChunk, I32(int32_t(kTruncateChunk)) + I32(4), 0), stChunkOffsetTooBig);
    // 77 is neither chunk descriptor used above.
    EXPECT_EQ(f.Call(opUpdateChunk, I32(77) + I32(1), 0), stIncorrectDescriptor);
}

TEST_F(BtrieveManager, AbortedTransactionLeavesNothing)
{
    ASSERT_EQ(People.Call(opBeginTransaction), 0);
    // Transactions do not nest.
    EXPECT_EQ(People.Call(opBeginTransaction), stTransactionActive);
    ASSERT_EQ(People.Insert(Person(1, "a", 1)), 0);
    ASSERT_EQ(People.Insert(Person(2, "b", 1)), 0);
    ASSERT_EQ(People.Call(opAbortTransaction), 0);
    EXPECT_EQ(Ids(People, 0), std::vector<int>{});
    ASSERT_EQ(People.Call(opBeginTransaction), 0);
    ASSERT_EQ(People.Insert(Person(3, "c", 1)), 0);
    ASSERT_EQ(People.Call(opEndTransaction), 0);
    // The transaction is already over, so there is nothing to end.
    EXPECT_EQ(People.Call(opEndTransaction), stNoBeginTransaction);
    EXPECT_EQ(Ids(People, 0), std::vector<int>{3});
}

TEST_F(BtrieveManager, CallLogAndInjectedFaults)
{
    Fill();
    SetCallLog(true);
    InjectFault(opStepNext, stIoError, 1, 1);   // the second Step Next fails once
    EXPECT_EQ(People.Call(opStepFirst, {}, -1, kLength), 0);
    EXPECT_EQ(People.Call(opStepNext + kSingleWaitLock, {}, -1, kLength), 0);   // a lock bias is accepted
    EXPECT_EQ(People.Call(opStepNext, {}, -1, kLength), stIoError);
    EXPECT_EQ(People.Call(opStepNext, {}, -1, kLength), 0);
    ClearFaults();
    // Each line shows the op as sent (with the lock bias included), the key, the length in and
    // out, and the status. The failed call returned 0 bytes.
    EXPECT_EQ(CallLogText(),
              "op=33 key=-1 len=12>12 st=0\n"
              "op=124 key=-1 len=12>12 st=0\n"
              "op=24 key=-1 len=12>0 st=2\n"
              "op=24 key=-1 len=12>12 st=0\n");
    SetCallLog(false);
    // Physical order is 3, 1, 2. After the failure, Next still moved from 1 to 2.
    EXPECT_EQ(IdOf(People.Record), 2);   // the failed call did not move the cursor
}

TEST_F(BtrieveManager, StopClosesEveryFile)
{
    Fill();
    // People's handle is closed along with every other, so it can no longer read or close.
    EXPECT_EQ(People.Call(opStop), 0);
    EXPECT_EQ(People.Call(opStepFirst, {}, -1, kLength), stFileNotOpen);
    EXPECT_EQ(People.Close(), stFileNotOpen);
    // Open reuses the same Path and position block, and the records inserted before Stop are still
    // there.
    EXPECT_EQ(People.Open(), 0);
    EXPECT_EQ(Ids(People, 0), (std::vector<int>{1, 2, 3, 4}));
}
