/*
 * Reads and writes the DDF dictionary: fixed column and key layouts for each dictionary file, a
 * loader that rebuilds one table's definition from the open dictionary tables, and writers that
 * create Btrieve files and append dictionary records. OpenDDFTable must shape a TBTRVTable from
 * those layouts before it is opened. LoadTableFromDDF then walks FILE.DDF to find the table's id,
 * reads FIELD.DDF (with FIELDEXT.DDF overriding types) in offset order, and reads INDEX.DDF in key
 * and part order. On the writing side, CreateDictionary and AddDictionaryTable both reach the
 * engine through CreateDataFile or the same OpenDDFTable setup.
 */
#include "data/btrieve/DDFMgr.h"

#include "data/btrieve/BtrieveApi.h"
#include "data/btrieve/BtrvDatabase.h"
#include "data/btrieve/BtrvTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// One column of a dictionary file's fixed layout. OpenDDFTable adds these in list order with
// automatic offsets, so the order of a list fixes the record layout.
struct TDdfFieldDef
{
    const char* Name;
    TBTRVDataType Type;
    int Size;
};

// One key segment of a dictionary file. Entries that share Index and Number form one multi-segment
// key, taken in list order; Flags is passed on as the segment's TBTIIndexFlags.
struct TDdfSegmentDef
{
    const char* Index;
    int Number;
    const char* Field;
    int Flags;
};

// Returns function-level static lists. Any kind other than file, field or index gets the
// FIELDEXT.DDF layout. FILE.DDF is the only file that depends on the version: dvSSQLv301 has no
// 10-byte Xf$Reserved column.
const std::vector<TDdfFieldDef>& DdfFields(int kind, TDDFVersion version)
{
    static const std::vector<TDdfFieldDef> file301 = {
        {"Xf$Id", btSmallInt, 2}, {"Xf$Name", btString, 20}, {"Xf$Loc", btString, 64}, {"Xf$Flags", btByte, 1}};
    static const std::vector<TDdfFieldDef> file = {{"Xf$Id", btSmallInt, 2},   {"Xf$Name", btString, 20},
                                                   {"Xf$Loc", btString, 64},   {"Xf$Flags", btByte, 1},
                                                   {"Xf$Reserved", btString, 10}};
    static const std::vector<TDdfFieldDef> field = {
        {"Xe$Id", btSmallInt, 2},     {"Xe$File", btSmallInt, 2},   {"Xe$Name", btString, 20},
        {"Xe$DataType", btByte, 1},   {"Xe$Offset", btSmallInt, 2}, {"Xe$Size", btSmallInt, 2},
        {"Xe$Dec", btByte, 1},        {"Xe$Flags", btSmallInt, 2}};
    static const std::vector<TDdfFieldDef> index = {{"Xi$File", btSmallInt, 2},   {"Xi$Field", btSmallInt, 2},
                                                    {"Xi$Number", btSmallInt, 2}, {"Xi$Part", btSmallInt, 2},
                                                    {"Xi$Flags", btSmallInt, 2}};
    static const std::vector<TDdfFieldDef> ext = {
        {"XX$File", btSmallInt, 2}, {"XX$Field", btSmallInt, 2}, {"XX$DataType", btByte, 1}, {"XX$Dec", btByte, 1}};
    switch (kind) {
    case ddkFile: return version == dvSSQLv301 ? file301 : file;
    case ddkField: return field;
    case ddkIndex: return index;
    default: return ext;
    }
}

// The key numbers matter to LoadTableFromDDF. FIELD.DDF key 4 (Xe$File, Xe$Offset, Xe$Dec) lists
// one file's entries in offset order, and key 0 (Xe$Id) finds an entry by id. INDEX.DDF key 2
// (Xi$File, Xi$Number, Xi$Part) lists segments in key and part order. FIELDEXT.DDF key 0 is
// (XX$File, XX$Field).
const std::vector<TDdfSegmentDef>& DdfSegments(int kind)
{
    static const std::vector<TDdfSegmentDef> file = {{"Xf$Id", 0, "Xf$Id", 256}, {"Xf$Name", 1, "Xf$Name", 1282}};
    static const std::vector<TDdfSegmentDef> field = {
        {"Xe$Id", 0, "Xe$Id", 256},          {"Xe$File", 1, "Xe$File", 257},     {"Xe$Name", 2, "Xe$Name", 1283},
        {"Xe$File1", 3, "Xe$File", 274},     {"Xe$File1", 3, "Xe$Name", 1282},   {"Xe$File2", 4, "Xe$File", 275},
        {"Xe$File2", 4, "Xe$Offset", 275},   {"Xe$File2", 4, "Xe$Dec", 259}};
    static const std::vector<TDdfSegmentDef> index = {{"Xi$File", 0, "Xi$File", 257},
                                                      {"Xi$Field", 1, "Xi$Field", 257},
                                                      {"Xi$File1", 2, "Xi$File", 274},
                                                      {"Xi$File1", 2, "Xi$Number", 274},
                                                      {"Xi$File1", 2, "Xi$Part", 258}};
    static const std::vector<TDdfSegmentDef> ext = {{"XX$File1", 0, "XX$File", 272}, {"XX$File1", 0, "XX$Field", 256}};
    switch (kind) {
    case ddkFile: return file;
    case ddkField: return field;
    case ddkIndex: return index;
    default: return ext;
    }
}

// Takes the folder by value and returns a copy with forward slashes and one trailing slash, so
// "D:\db" becomes "D:/db/".
QString WithDelimiter(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Chooses a dictionary table's key by its number, whatever its name.
void UseKeyNumber(TBTRVTable* table, int number)
{
    table->SetIndexName(table->IndexDefs()->NameOfNumber(number));
}

} // namespace

// Tries the exact name first, then scans the folder's files for the first entry that matches
// without regard to case, and returns the entry's real spelling. If nothing matches, it still
// returns folder plus the given name, so a later open fails on that name.
QString FileInFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

// Kinds above 2 or below 0 all map to FIELDEXT.DDF, in the same way as DdfFields and DdfSegments.
QString DDFFileName(int kind)
{
    switch (kind) {
    case ddkFile: return QStringLiteral("FILE.DDF");
    case ddkField: return QStringLiteral("FIELD.DDF");
    case ddkIndex: return QStringLiteral("INDEX.DDF");
    default: return QStringLiteral("FIELDEXT.DDF");
    }
}

QString DDFLocationToPath(const QString& location, const QString& folder)
{
    // Trimming removes spaces around the name held in the 64-byte Xf$Loc string. For example, "
    // CUST.BTR " with folder "D:\db" gives "D:/db/CUST.BTR".
    QString path = location.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A drive or network location is taken as written (and is not found here).
    if (path.contains(QLatin1Char(':')) || path.startsWith(QLatin1String("//")))
        return path;
    return WithDelimiter(folder) + path;
}

QStringList DictionaryDataFiles(const QString& folder, TDDFVersion version)
{
    const QString dir = WithDelimiter(folder);
    TBTRVTable* table = nullptr;
    OpenDDFTable(ddkFile, table, dir, version);
    // From here the table is owned, so it is deleted even when Open or a read throws.
    const std::unique_ptr<TBTRVTable> file(table);
    file->SetReadOnly(true);
    file->Open();
    QStringList files;
    TField* location = file->FieldByName(QStringLiteral("Xf$Loc"));
    // Records with blank locations are skipped. removeDuplicates keeps the first occurrence, so
    // repeated locations appear once, in reading order.
    for (file->First(); !file->Eof(); file->Next())
        if (const QString text = location->AsString(); !text.trimmed().isEmpty())
            files << DDFLocationToPath(text, dir);
    files.removeDuplicates();
    return files;
}

void OpenDDFTable(int kind, TBTRVTable*& table, const QString& folder, TDDFVersion version)
{
    if (!table)
        table = new TBTRVTable(nullptr);
    // Closing first lets a table that is already in use be given new definitions; its old fields
    // and keys are then cleared so none are left over.
    table->Close();
    table->BTRVFields()->Clear();
    table->IndexDefs()->Clear();
    for (const TDdfFieldDef& f : DdfFields(kind, version))
        table->BTRVFields()->AddField(QString::fromLatin1(f.Name), f.Type, f.Size);
    table->SetOffsets(foAuto);
    for (const TDdfSegmentDef& s : DdfSegments(kind))
        table->IndexDefs()->AddSegment(QString::fromLatin1(s.Index), s.Number, 0, 0, QString::fromLatin1(s.Field),
                                       TBTIIndexFlags(s.Flags));
    table->SetTableName(FileInFolder(folder, DDFFileName(kind)));
    // FIELDEXT.DDF is opened with an empty owner name; the other three dictionary files use
    // kDDFOwner.
    table->SetFileOwner(kind == ddkFieldExt ? QString() : kDDFOwner);
}

// ==== reading one table's definition ================================================================

void LoadTableFromDDF(TBTRVTable* table, TBTRVTable* fileDDF, TBTRVTable* fieldDDF, TBTRVTable* indexDDF,
                      TBTRVTable* fieldExtDDF)
{
    // Maps key numbers to names from FIELD.DDF entries of type 255. Indexes are first built under
    // their number as name and renamed from this map at the end.
    std::map<int, QString> names;
    // FIELDEXT.DDF is used only when it is given and active, and key 0 is chosen so that
    // FindKey(file id, field id) works in the loop.
    const bool ext = fieldExtDDF && fieldExtDDF->Active();
    if (ext)
        UseKeyNumber(fieldExtDDF, 0);
    fileDDF->SetIndexFieldNames(QStringLiteral("Xf$Name"));
    // Looks up FILE.DDF by Xf$Name with the table's TableName. A table that is not listed throws
    // before the table's fields or indexes are cleared.
    if (!fileDDF->FindKey({Variant(table->TableName())}))
        throw Exception(QStringLiteral("Can't find record for ") + table->TableName() + QStringLiteral(" in File.ddf."));
    const int fileId = fileDDF->FieldByName(QStringLiteral("Xf$Id"))->AsInteger();
    table->BTRVFields()->Clear();
    table->IndexDefs()->Clear();
    // A relative Xf$Loc is resolved against the database's DatabaseName, used as the folder.
    table->SetPhysicalPath(DDFLocationToPath(fileDDF->FieldByName(QStringLiteral("Xf$Loc"))->AsString(),
                                             table->Database()->DatabaseName()));

    UseKeyNumber(fieldDDF, 4);
    // FindNearest with (fileId, 0, 0) on key 4 lands on this file's first entry. The loop stops at
    // the first entry of another file or at the end, so fields are added in offset order.
    fieldDDF->FindNearest({Variant(fileId), Variant(0), Variant(0)});
    TField* xeId = fieldDDF->FieldByName(QStringLiteral("Xe$Id"));
    TField* xeFile = fieldDDF->FieldByName(QStringLiteral("Xe$File"));
    TField* xeName = fieldDDF->FieldByName(QStringLiteral("Xe$Name"));
    TField* xeType = fieldDDF->FieldByName(QStringLiteral("Xe$DataType"));
    TField* xeOffset = fieldDDF->FieldByName(QStringLiteral("Xe$Offset"));
    TField* xeSize = fieldDDF->FieldByName(QStringLiteral("Xe$Size"));
    TField* xeDec = fieldDDF->FieldByName(QStringLiteral("Xe$Dec"));
    TField* xeFlags = fieldDDF->FieldByName(QStringLiteral("Xe$Flags"));
    while (!fieldDDF->Eof() && xeFile->AsInteger() == fileId) {
        int type = xeType->AsInteger();
        const QString name = xeName->AsString();
        const int size = xeSize->AsInteger();
        if (type == 255) {
            // An index name: the index number in Xe$Offset.
            table->IndexDefs()->SetNameOfNumber(xeOffset->AsInteger(), name);
            names[xeOffset->AsInteger()] = name;
        } else if (type != 227) {
            // A FIELDEXT.DDF record replaces only the type; the size, decimals, offset and flags
            // still come from FIELD.DDF.
            if (ext && fieldExtDDF->FindKey({Variant(fileId), Variant(xeId->AsInteger())}))
                type = fieldExtDDF->FieldByName(QStringLiteral("XX$DataType"))->AsInteger();
            bool unknown = false;
            const TBTRVDataType btType =
                DDFTypeToBTRVType(type, size, xeFlags->AsInteger(), table->ZStringOptions(), unknown);
            if (unknown)
                throw EBTRVException(QStringLiteral("\r\nUnknown data type.\r\nField name   :") + name
                                     + QStringLiteral("\r\nDDF data type:") + QString::number(type)
                                     + QStringLiteral("\r\nDDF data size:") + QString::number(size));
            TBTRVField* f = table->BTRVFields()->Add();
            f->SetFieldName(name);
            f->SetDataType(btType);
            f->SetSize(DDFSizeToFieldSize(btType, size, table->ZStringOptions()));
            // For btBit, Xe$Dec holds the bit's position; for every other type it holds the
            // decimals.
            if (btType == btBit)
                f->SetOffsetBit(xeDec->AsInteger());
            else
                f->SetDecimals(xeDec->AsInteger());
            f->SetOffset(xeOffset->AsInteger());
            // Bit 2 (value 4) of Xe$Flags marks a true-null column.
            f->SetTrueNull(xeFlags->AsInteger() & 4);
        }
        fieldDDF->Next();
    }
    // Switches back to key 0 (Xe$Id), because the index loop finds each segment's column with
    // FindKey on the field id.
    UseKeyNumber(fieldDDF, 0);

    UseKeyNumber(indexDDF, 2);
    // On key 2, (fileId, 0) positions the cursor at this file's lowest key number and part, so
    // segments arrive grouped by key and in part order.
    indexDDF->FindNearest({Variant(fileId), Variant(0)});
    TField* xiFile = indexDDF->FieldByName(QStringLiteral("Xi$File"));
    TField* xiField = indexDDF->FieldByName(QStringLiteral("Xi$Field"));
    TField* xiNumber = indexDDF->FieldByName(QStringLiteral("Xi$Number"));
    TField* xiFlags = indexDDF->FieldByName(QStringLiteral("Xi$Flags"));
    int building = -1;
    while (!indexDDF->Eof() && xiFile->AsInteger() == fileId) {
        const int number = xiNumber->AsInteger();
        // Each index is named by its number for now, e.g. "1". The loop at the end renames it from
        // the type-255 entries.
        const QString indexName = QString::number(number);
        building = number;
        QString fieldName;
        if (fieldDDF->FindKey({Variant(xiField->AsInteger())}))
            fieldName = xeName->AsString();
        // Only the low 16 bits of Xi$Flags are kept as key flags.
        const TBTIIndexFlags flags = TBTIIndexFlags(xiFlags->AsInteger()) & 0xFFFF;
        if (fieldName.isEmpty()) {
            // A segment whose column the dictionary does not name keeps an
            // empty field name (AddSegment would refuse it).
            TBTRVIndex* index = table->IndexDefs()->FindIndex(indexName);
            if (!index) {
                index = table->IndexDefs()->Add();
                index->SetName(indexName);
                index->SetIndexFlags(flags);
            }
            TBTRVSegment* seg = index->Segments()->Add();
            seg->SetFlags(flags);
            index->RebuildFields();
        } else {
            table->IndexDefs()->AddSegment(indexName, 0, 0, 0, fieldName, flags);
            table->IndexDefs()->FindIndex(indexName)->SetNumber(0);
        }
        indexDDF->Next();
    }
    (void)building;
    // For example, index "1" with names[1] = "ByName" becomes "ByName". An index without a
    // type-255 entry keeps its number as its name.
    for (int i = 0; i < table->IndexDefs()->Count(); ++i) {
        TBTRVIndex* index = table->IndexDefs()->Items(i);
        bool ok = false;
        const int number = index->Name().toInt(&ok);
        if (ok && names.count(number))
            index->SetName(names[number]);
    }
}

// ==== writing dictionaries =========================================================================

namespace {

// One key segment in the form the create call writes it. KeyNumber is the key it belongs to, and
// it is written only once the specify-key-numbers flag is set.
struct TKeySegmentCreate
{
    int Position;   // 1-based
    int Length;
    int Flags;
    int Type;
    int NullValue;
    int KeyNumber;
};

// Creates a data file from key segments grouped by key.
int16_t CreateFileFromDefinition(const QString& path, int recordLength, int fileFlags,
                                 const std::vector<std::vector<TKeySegmentCreate>>& keys)
{
    // The file spec is zero-filled and then takes the record length, a page size of 4096 and the
    // number of keys (not segments); the key specs are appended after it.
    QByteArray spec(btr::kFileSpecSize, '\0');
    btr::WriteU16(spec.data() + btr::layout::RecordLength, uint16_t(recordLength));
    btr::WriteU16(spec.data() + btr::layout::PageSize, 4096);
    spec[btr::layout::KeyCount] = char(keys.size());
    // If any key's number differs from its place in the list, ffSpecifyKeyNums is set so the
    // engine takes the numbers from the KeyNumber bytes. For example, keys numbered 0 and 2 set
    // it, because the second one sits at place 1.
    bool numbered = false;
    for (size_t k = 0; k < keys.size(); ++k)
        numbered = numbered || (!keys[k].empty() && keys[k].front().KeyNumber != int(k));
    btr::WriteU16(spec.data() + btr::layout::Flags, uint16_t(fileFlags | (numbered ? btr::ffSpecifyKeyNums : 0)));
    for (const auto& key : keys) {
        for (size_t s = 0; s < key.size(); ++s) {
            QByteArray seg(btr::kKeySpecSize, '\0');
            btr::WriteU16(seg.data() + btr::layout::KeyPosition, uint16_t(key[s].Position));
            btr::WriteU16(seg.data() + btr::layout::KeyLength, uint16_t(key[s].Length));
            uint16_t flags = uint16_t(key[s].Flags | btr::kfExtendedType);
            // Every segment except a key's last one gets kfSegmented, which marks where each key
            // ends. With three segments, the first two are flagged and the third is not.
            flags = s + 1 < key.size() ? uint16_t(flags | btr::kfSegmented) : uint16_t(flags & ~btr::kfSegmented);
            btr::WriteU16(seg.data() + btr::layout::KeyFlags, flags);
            seg[btr::layout::KeyType] = char(key[s].Type);
            seg[btr::layout::NullValue] = char(key[s].NullValue);
            seg[btr::layout::KeyNumber] = char(key[s].KeyNumber);
            spec += seg;
        }
    }
    uint8_t pos[btr::kPositionBlockSize] = {};
    QByteArray name(btr::kKeyBufferSize, '\0');
    const QByteArray encoded = QFile::encodeName(path);
    // At most 254 bytes of the encoded path are copied. The rest of the zeroed key buffer ends the
    // name; a longer path is cut off.
    std::memcpy(name.data(), encoded.constData(), size_t(std::min<qsizetype>(encoded.size(), 254)));
    uint16_t length = uint16_t(spec.size());
    return BtrieveCall(btr::opCreate, pos, spec.data(), length, name.data(), -1);
}

// The engine's key type of a field type.
int KeyTypeOfField(TBTRVDataType type)
{
    switch (type) {
    case btTinyInt: case btSmallInt: case btInteger: case btInt64: return btr::dtInteger;
    case btWord: case btCardinal: case btByte: return btr::dtUnsignedBinary;
    case btSingle: case btDouble: return btr::dtFloat;
    case btDate: return btr::dtDate;
    case btTime: return btr::dtTime;
    case btTimeStamp: return btr::dtTimeStamp;
    case btAutoInc: case btAutoIncSmall: return btr::dtAutoInc;
    case btCurrency: return btr::dtCurrency;
    case btBCD: return btr::dtDecimal;
    case btSmallBool: case btLongBool: return btr::dtLogical;
    case btLString: return btr::dtLString;
    case btZString: case btVarChar: return btr::dtZString;
    default: return btr::dtString;
    }
}

} // namespace

int16_t CreateDataFile(const QString& path, const TBTRVFields& fields, const TBTRVIndexes& indexes, int fileFlags,
                       int recordLength)
{
    // fixedEnd is the largest Offset + StorageSize over fields that are not variable-tail types.
    // Variable-tail fields only mark the file as variable; blob fields mark it and still count
    // toward the extent.
    int fixedEnd = 0;
    bool variable = false;
    for (int i = 0; i < fields.Count(); ++i) {
        const TBTRVField* f = fields.Items(i);
        if (IsVariableTailType(f->DataType())) {
            variable = true;
            continue;
        }
        if (IsBlobType(f->DataType()))
            variable = true;
        fixedEnd = std::max(fixedEnd, f->Offset() + f->StorageSize());
    }
    // A length of zero or less becomes the fixed extent, raised to any variable-tail field's
    // offset. For example, fields 0..4 and 4..14 plus an LVAR at 20 give fixedEnd 14 and a record
    // length of 20.
    if (recordLength <= 0) {
        recordLength = fixedEnd;
        for (int i = 0; i < fields.Count(); ++i)
            if (IsVariableTailType(fields.Items(i)->DataType()))
                recordLength = std::max(recordLength, fields.Items(i)->Offset());
    }
    std::vector<std::vector<TKeySegmentCreate>> keys;
    for (int i = 0; i < indexes.Count(); ++i) {
        const TBTRVIndex* index = indexes.Items(i);
        std::vector<TKeySegmentCreate> key;
        for (int s = 0; s < index->Segments()->Count(); ++s) {
            const TBTRVSegment* seg = index->Segments()->Items(s);
            const TBTRVField* f = fields.FindField(seg->Field());
            // Segments whose field is not in the list are dropped. An index with no segments left
            // is left out entirely, which shifts the places of later keys and can set
            // ffSpecifyKeyNums.
            if (!f)
                continue;
            // Segmented and BExtended are cleared here because CreateFileFromDefinition sets them
            // itself.
            const int flags = int(seg->Flags() & ~TBTIIndexFlags(Segmented | BExtended));
            // Positions are 1-based. For a true-null field at offset 10, the 1-byte null-indicator
            // segment is at position 10 (byte 9), and the value segment follows at position 11
            // (byte 10).
            if (f->TrueNull())
                key.push_back({f->Offset(), 1, flags, btr::dtNullIndicator, 0, index->Number()});
            key.push_back({f->Offset() + 1, f->StorageSize(), flags, KeyTypeOfField(f->DataType()), seg->NullValue(),
                           index->Number()});
        }
        if (!key.empty())
            keys.push_back(std::move(key));
    }
    return CreateFileFromDefinition(path, recordLength, fileFlags | (variable ? btr::ffVarRecs : 0), keys);
}

// Builds each dictionary file from its fixed layout. FIELDEXT.DDF is built only when withFieldExt
// is set. An existing file (stFileExists) is left as it is; any other nonzero status throws.
void CreateDictionary(const QString& folder, TDDFVersion version, bool withFieldExt)
{
    const QString dir = WithDelimiter(folder);
    for (int kind : {int(ddkFile), int(ddkField), int(ddkIndex), int(ddkFieldExt)}) {
        if (kind == ddkFieldExt && !withFieldExt)
            continue;
        TBTRVTable* table = nullptr;
        OpenDDFTable(kind, table, dir, version);
        std::unique_ptr<TBTRVTable> owner(table);
        AssignAutoOffsets(*table->BTRVFields());
        const int16_t st = CreateDataFile(dir + DDFFileName(kind), *table->BTRVFields(), *table->IndexDefs(), 0, 0);
        if (st != 0 && st != btr::stFileExists)
            throw EBTRVException(QStringLiteral("Cannot create ") + DDFFileName(kind) + QStringLiteral(" (Status: ")
                                 + QString::number(st) + QStringLiteral(")"));
    }
}

// Opens the dictionary tables through the lambda, each owned by a unique_ptr. A TDdfTable Id of 0
// or less takes the highest Xf$Id + 1; an empty FILE.DDF gives 1. Field ids continue from the
// highest Xe$Id + 1.
int AddDictionaryTable(const QString& folder, const TDdfTable& def, TDDFVersion version)
{
    const QString dir = WithDelimiter(folder);
    auto open = [&](int kind) {
        TBTRVTable* table = nullptr;
        OpenDDFTable(kind, table, dir, version);
        std::unique_ptr<TBTRVTable> owned(table);
        owned->Open();
        return owned;
    };
    auto file = open(ddkFile);
    auto field = open(ddkField);
    auto index = open(ddkIndex);
    auto maxOf = [](TBTRVTable& t, const QString& name) {
        int highest = 0;
        for (t.First(); !t.Eof(); t.Next())
            highest = std::max(highest, t.FieldByName(name)->AsInteger());
        return highest;
    };
    const int fileId = def.Id > 0 ? def.Id : maxOf(*file, QStringLiteral("Xf$Id")) + 1;
    file->AppendRecord({Variant(fileId), Variant(def.Name), Variant(def.Location), Variant(def.Flags)});
    int nextFieldId = maxOf(*field, QStringLiteral("Xe$Id")) + 1;
    std::map<QString, int> fieldIds;
    std::unique_ptr<TBTRVTable> ext;
    for (const TDdfColumn& c : def.Columns) {
        const int id = nextFieldId++;
        // Column names are stored lowercased, so segments below find their column without regard
        // to case.
        fieldIds[c.Name.toLower()] = id;
        field->AppendRecord({Variant(id), Variant(fileId), Variant(c.Name), Variant(c.DataType), Variant(c.Offset),
                             Variant(c.Size), Variant(c.Decimals), Variant(c.Flags)});
        if (c.ExtType >= 0) {
            // FIELDEXT.DDF is opened only for the first column that has an ExtType.
            if (!ext)
                ext = open(ddkFieldExt);
            ext->AppendRecord({Variant(fileId), Variant(id), Variant(c.ExtType), Variant(c.Decimals)});
        }
    }
    // Index names are written as FIELD.DDF entries of type 255 with the key number in the offset
    // column, which is the form LoadTableFromDDF reads back.
    for (const auto& [number, name] : def.IndexNames)
        field->AppendRecord({Variant(nextFieldId++), Variant(fileId), Variant(name), Variant(255), Variant(number),
                             Variant(0), Variant(0), Variant(0)});
    std::map<int, int> parts;
    // A segment whose field is unknown gets field id 0. Part numbers count from 0 for each key in
    // list order, so key 1 on A then B gives parts 0 and 1.
    for (const TDdfSegment& s : def.Segments) {
        const auto it = fieldIds.find(s.Field.toLower());
        index->AppendRecord({Variant(fileId), Variant(it == fieldIds.end() ? 0 : it->second), Variant(s.Index),
                             Variant(parts[s.Index]++), Variant(s.Flags)});
    }
    return fileId;
}
