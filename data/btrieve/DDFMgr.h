#pragma once
// The DDF dictionary: the layouts of "FILE.DDF", "FIELD.DDF", "INDEX.DDF"
// and "FIELDEXT.DDF" (each a Btrieve file read as a TBTRVTable with a fixed
// field list), reading one table's definition from them, and writing
// dictionaries (for tests and the btrvtool program).

#include "data/btrieve/BtrvTypes.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class TBTRVTable;
class TBTRVFields;
class TBTRVIndexes;

enum TDDFKind { ddkFile = 0, ddkField = 1, ddkIndex = 2, ddkFieldExt = 3 };

// "FILE.DDF", "FIELD.DDF", "INDEX.DDF", "FIELDEXT.DDF".
QString DDFFileName(int kind);
// The owner name of FILE.DDF, FIELD.DDF and INDEX.DDF.
inline const QString kDDFOwner = QStringLiteral("-.QM-.-.");

// A file of a folder by name, found without regard to case (the name as
// given when the folder has none).
QString FileInFolder(const QString& folder, const QString& name);

// Creates the table object when Table is empty, sets its field and index
// definitions to the dictionary's and its TableName to Folder + file name
// (found without regard to case). Opening is left to the caller.
void OpenDDFTable(int kind, TBTRVTable*& table, const QString& folder, TDDFVersion version);
// Fills the table's physical file, fields and indexes from open dictionary
// tables (FieldExtDDF may be nullptr).
void LoadTableFromDDF(TBTRVTable* table, TBTRVTable* fileDDF, TBTRVTable* fieldDDF, TBTRVTable* indexDDF,
                      TBTRVTable* fieldExtDDF);
// A location of FILE.DDF as a path: "\" becomes "/"; a location with ":" or
// one that begins with two delimiters is used as it is, else the folder
// goes in front.
QString DDFLocationToPath(const QString& location, const QString& folder);
// The files the dictionary of the folder names: every location of its
// FILE.DDF as a table resolves it. Reads FILE.DDF only (read-only), none of
// the files it names; raises when FILE.DDF cannot be read.
QStringList DictionaryDataFiles(const QString& folder, TDDFVersion version);

// ---- writing dictionaries ----
struct TDdfColumn
{
    QString Name;
    int DataType = 0;   // the DDF type (0 STRING, 1 INTEGER ...)
    int Size = 0;
    int Decimals = 0;
    int Offset = 0;
    int Flags = 0;      // bit 2: true null; bit 12: BLOB is binary
    int ExtType = -1;   // a FIELDEXT.DDF replacement type, -1 for none
};

struct TDdfSegment
{
    int Index = 0;      // the key number
    QString Field;
    int Flags = 0;      // the key flags of the segment
};

struct TDdfTable
{
    int Id = 0;         // 0: the next free id
    QString Name;
    QString Location;
    int Flags = 0;
    std::vector<TDdfColumn> Columns;
    std::vector<TDdfSegment> Segments;
    std::map<int, QString> IndexNames;   // key number -> name (FIELD.DDF entries of type 255)
};

// Creates a Btrieve data file for a field list and its indexes (keys by
// index number; a TrueNull column's key starts at its null indicator).
// RecordLength 0: the fields' extent. Status 59 when the file exists.
int16_t CreateDataFile(const QString& path, const TBTRVFields& fields, const TBTRVIndexes& indexes, int fileFlags,
                       int recordLength);

// Creates empty dictionary files in the folder (FIELDEXT.DDF as well when asked).
void CreateDictionary(const QString& folder, TDDFVersion version, bool withFieldExt);
// Adds a table's records to the dictionary of the folder; returns its id.
int AddDictionaryTable(const QString& folder, const TDdfTable& table, TDDFVersion version);
