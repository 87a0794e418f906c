#include "data/btrieve/BtrvDefinition.h"

#include "data/btrieve/BtrieveApi.h"
#include "data/btrieve/BtrvDatabase.h"
#include "data/btrieve/BtrvTable.h"
#include "data/btrieve/DDFMgr.h"
#include "platform/values/FormatSettings.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <memory>

namespace {

struct TDefField
{
    QString Name;
    int DdfType = 0;
    int Size = 0;
    int Decimals = 0;
    int Offset = -1;
    bool TrueNull = false;
    int Ext = -1;
    bool Binary = false;
};

struct TDefIndex
{
    int Number = 0;
    QString Name;
    QStringList Fields;
    unsigned Flags = 0;
};

struct TDefTable
{
    QString Name;
    QString File;
    int Id = 0;
    int Line = 0;
    std::vector<TDefField> Fields;
    std::vector<TDefIndex> Indexes;
    std::vector<QStringList> Records;
};

struct TDefinition
{
    bool Dictionary = false;
    TDDFVersion Version = dvPSQLv2000;
    bool FieldExt = false;
    std::vector<TDefTable> Tables;
};

[[noreturn]] void LineError(int line, const QString& message)
{
    throw Exception(QStringLiteral("Line ") + QString::number(line) + QStringLiteral(": ") + message);
}

int DdfTypeOf(const QString& word, int line)
{
    static const char* const names[] = {"string", "integer", "float", "date", "time", "decimal", "money",
                                        "logical", "numeric", "bfloat", "lstring", "zstring", "note", "lvar",
                                        "unsigned", "autoinc", "bit", "numericsts", "numericsa", "currency",
                                        "timestamp", "blob"};
    for (int i = 0; i < int(std::size(names)); ++i)
        if (word.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    bool ok = false;
    const int n = word.toInt(&ok);
    if (!ok || n < 0 || n > 255)
        LineError(line, QStringLiteral("unknown field type ") + word);
    return n;
}

// "key=value" options of a line; plain words go to Words.
QMap<QString, QString> Options(const QStringList& parts, int from, QStringList& words)
{
    QMap<QString, QString> options;
    for (int i = from; i < parts.size(); ++i) {
        const int eq = int(parts[i].indexOf(QLatin1Char('=')));
        if (eq > 0)
            options.insert(parts[i].left(eq).toLower(), parts[i].mid(eq + 1));
        else
            words << parts[i];
    }
    return options;
}

TDefinition Parse(const QString& text)
{
    TDefinition def;
    TDefTable* table = nullptr;
    int lineNo = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString keyword = line.section(QLatin1Char(' '), 0, 0).toLower();
        if (keyword == QLatin1String("record")) {
            if (!table)
                LineError(lineNo, QStringLiteral("a record outside a table"));
            table->Records.push_back(line.mid(6).trimmed().split(QLatin1Char('|')));
            continue;
        }
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList words;
        if (keyword == QLatin1String("dictionary")) {
            const auto options = Options(parts, 1, words);
            def.Dictionary = true;
            def.FieldExt = words.contains(QStringLiteral("fieldext"), Qt::CaseInsensitive);
            const QString version = options.value(QStringLiteral("version"), QStringLiteral("2000"));
            def.Version = version == QLatin1String("301") ? dvSSQLv301 : version == QLatin1String("7") ? dvPSQLv7 : dvPSQLv2000;
        } else if (keyword == QLatin1String("table")) {
            if (parts.size() < 2)
                LineError(lineNo, QStringLiteral("a table needs a name"));
            def.Tables.emplace_back();
            table = &def.Tables.back();
            table->Name = parts[1];
            table->Line = lineNo;
            const auto options = Options(parts, 2, words);
            table->File = options.value(QStringLiteral("file"), parts[1] + QStringLiteral(".btr"));
            table->Id = options.value(QStringLiteral("id"), QStringLiteral("0")).toInt();
        } else if (keyword == QLatin1String("field")) {
            if (!table || parts.size() < 4)
                LineError(lineNo, QStringLiteral("a field needs a table, a name, a type and a size"));
            TDefField f;
            f.Name = parts[1];
            f.DdfType = DdfTypeOf(parts[2], lineNo);
            f.Size = parts[3].toInt();
            const auto options = Options(parts, 4, words);
            f.Decimals = options.value(QStringLiteral("dec"), QStringLiteral("0")).toInt();
            if (options.contains(QStringLiteral("offset")))
                f.Offset = options.value(QStringLiteral("offset")).toInt();
            if (options.contains(QStringLiteral("ext")))
                f.Ext = DdfTypeOf(options.value(QStringLiteral("ext")), lineNo);
            f.TrueNull = words.contains(QStringLiteral("truenull"), Qt::CaseInsensitive);
            f.Binary = words.contains(QStringLiteral("binary"), Qt::CaseInsensitive);
            table->Fields.push_back(f);
        } else if (keyword == QLatin1String("index")) {
            if (!table || parts.size() < 3)
                LineError(lineNo, QStringLiteral("an index needs a table, a number and its fields"));
            TDefIndex x;
            x.Number = parts[1].toInt();
            const auto options = Options(parts, 2, words);
            x.Name = options.value(QStringLiteral("name"));
            static const struct
            {
                const char* Word;
                unsigned Flag;
            } flags[] = {{"dup", Duplicates}, {"mod", Modifiable}, {"desc", Descending},
                         {"ci", CaseInsensitive}, {"null", BNull}};
            for (const QString& w : words) {
                bool flag = false;
                for (const auto& f : flags)
                    if (w.compare(QLatin1String(f.Word), Qt::CaseInsensitive) == 0) {
                        x.Flags |= f.Flag;
                        flag = true;
                    }
                if (!flag)
                    x.Fields << w.split(QLatin1Char(','), Qt::SkipEmptyParts);
            }
            if (x.Fields.isEmpty())
                LineError(lineNo, QStringLiteral("an index without fields"));
            table->Indexes.push_back(x);
        } else if (keyword == QLatin1String("end")) {
            table = nullptr;
        } else {
            LineError(lineNo, QStringLiteral("unknown line ") + keyword);
        }
    }
    return def;
}

// The table's field list and indexes as TBTRVTable definitions.
void BuildFields(TDefTable& t, TBTRVFields& fields, TBTRVIndexes& indexes)
{
    int offset = 0;
    for (TDefField& d : t.Fields) {
        bool unknown = false;
        const int type = d.Ext >= 0 ? d.Ext : d.DdfType;
        const TBTRVDataType bt = DDFTypeToBTRVType(type, d.Size, d.Binary ? 4096 : 0, soUseZString, unknown);
        if (unknown)
            LineError(t.Line, QStringLiteral("field ") + d.Name + QStringLiteral(" has no data type of a table"));
        if (d.Offset < 0)
            d.Offset = offset + (d.TrueNull ? 1 : 0);
        TBTRVField* f = fields.Add();
        f->SetFieldName(d.Name);
        f->SetDataType(bt);
        f->SetSize(DDFSizeToFieldSize(bt, d.Size, 0));
        f->SetOffset(d.Offset);
        if (bt == btBit)
            f->SetOffsetBit(d.Decimals);
        else
            f->SetDecimals(d.Decimals);
        f->SetTrueNull(d.TrueNull);
        if (bt != btBit || d.Offset + 1 > offset)
            offset = std::max(offset, d.Offset + f->StorageSize());
    }
    for (const TDefIndex& x : t.Indexes)
        for (const QString& name : x.Fields) {
            if (!fields.FindField(name))
                LineError(t.Line, QStringLiteral("index ") + QString::number(x.Number) + QStringLiteral(" names no field ")
                                      + name);
            indexes.AddSegment(QString::number(x.Number), x.Number, 0, 0, name, x.Flags);
        }
}

Variant ValueOf(const TBTRVField& f, const QString& text)
{
    if (text.isEmpty())
        return Variant::null();
    switch (f.DataType()) {
    case btTinyInt: case btSmallInt: case btInteger: case btWord: case btCardinal: case btAutoInc: case btByte:
    case btInt64: case btAutoIncSmall:
        return Variant((long long)text.toLongLong());
    case btSingle: case btReal48: case btDouble: case btBCD:
        return Variant(text.toDouble());
    case btCurrency:
        return Variant(Currency::fromDouble(text.toDouble()));
    case btDate: {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        return d.isValid() ? Variant::fromDate(QDateToDateTime(d)) : Variant::null();
    }
    case btTime: {
        const QTime t = QTime::fromString(text, text.size() > 8 ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
        return t.isValid() ? Variant::fromDate(EncodeTime(t.hour(), t.minute(), t.second(), t.msec())) : Variant::null();
    }
    case btTimeStamp: {
        const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        return dt.isValid() ? Variant::fromDate(QDateTimeToDateTime(dt)) : Variant::null();
    }
    case btBit: case btSmallBool: case btLongBool:
        return Variant(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"));
    default:
        return Variant(text);
    }
}

// Runs Work inside one engine transaction of the database's client (fast
// loading: one commit for all records).
void InTransaction(TBTRVDatabase& db, const std::function<void()>& work)
{
    uint8_t pos[btr::kPositionBlockSize] = {};
    uint8_t data[1] = {};
    uint8_t key[btr::kKeyBufferSize] = {};
    uint16_t length = 0;
    const bool began = BtrieveCallID(btr::opBeginTransaction, pos, data, db.ClientIdBlock(), 0, key, length) == 0;
    try {
        work();
    } catch (...) {
        if (began)
            BtrieveCallID(btr::opAbortTransaction, pos, data, db.ClientIdBlock(), 0, key, length);
        throw;
    }
    if (began)
        BtrieveCallID(btr::opEndTransaction, pos, data, db.ClientIdBlock(), 0, key, length);
}

} // namespace

TBtrvDefinitionResult CreateFromDefinition(const QString& text, const QString& folder)
{
    TBtrvDefinitionResult result;
    TDefinition def = Parse(text);
    QDir().mkpath(folder);
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    if (def.Dictionary)
        CreateDictionary(dir, def.Version, def.FieldExt);
    for (TDefTable& t : def.Tables) {
        TBTRVFields fields;
        TBTRVIndexes indexes;
        BuildFields(t, fields, indexes);
        const QString path = DDFLocationToPath(t.File, dir);
        const int16_t st = CreateDataFile(path, fields, indexes, 0, 0);
        if (st == btr::stFileExists)
            LineError(t.Line, QStringLiteral("the file ") + path + QStringLiteral(" exists"));
        if (st != 0)
            LineError(t.Line, QStringLiteral("the file ") + path + QStringLiteral(" cannot be made (status ")
                                  + QString::number(st) + QStringLiteral(")"));
        result.Files << path;
        if (def.Dictionary) {
            TDdfTable entry;
            entry.Id = t.Id;
            entry.Name = t.Name;
            entry.Location = t.File;
            for (const TDefField& d : t.Fields)
                entry.Columns.push_back({d.Name, d.DdfType, d.Size, d.Decimals, d.Offset,
                                         (d.TrueNull ? 4 : 0) | (d.Binary ? 4096 : 0), d.Ext});
            for (const TDefIndex& x : t.Indexes) {
                for (int s = 0; s < x.Fields.size(); ++s)
                    entry.Segments.push_back({x.Number, x.Fields[s],
                                              int(x.Flags | BExtended | (s + 1 < x.Fields.size() ? unsigned(Segmented) : 0u))});
                if (!x.Name.isEmpty())
                    entry.IndexNames[x.Number] = x.Name;
            }
            AddDictionaryTable(dir, entry, def.Version);
        }
        if (t.Records.empty())
            continue;
        TBTRVDatabase db;
        db.SetDatabaseName(dir);
        TBTRVTable table;
        table.SetDatabase(&db);
        table.BTRVFields()->Assign(&fields);
        table.SetOffsets(foManual);
        table.SetTableName(path);
        table.Open();
        InTransaction(db, [&] {
            for (const QStringList& values : t.Records) {
                std::vector<Variant> row;
                for (int i = 0; i < fields.Count(); ++i)
                    row.push_back(i < values.size() ? ValueOf(*fields.Items(i), values[i].trimmed()) : Variant::null());
                table.AppendRecord(row);
                ++result.Records;
            }
        });
    }
    return result;
}

QStringList DumpTable(const QString& folder, const QString& table)
{
    TBTRVDatabase db;
    db.SetDatabaseName(QDir(folder).absolutePath());
    db.Open();
    TBTRVTable t;
    t.SetName(QStringLiteral("Dump"));
    t.SetDatabase(&db);
    const QString file = QFileInfo(table).isAbsolute() ? table : db.DatabaseName() + table;
    if (db.DictionaryExists() && !QFileInfo(file).isFile()) {
        t.SetStructFromDDF(true);
        t.SetTableName(table);
    } else {
        // A file read without its dictionary: the fields come from its keys.
        t.SetTableName(file);
    }
    t.Open();
    QStringList lines;
    lines << t.FieldNames().join(QLatin1Char('|'));
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList values;
        for (int i = 0; i < t.FieldCount(); ++i) {
            TField* f = t.Fields()[i];
            values << (f->DataType() == ftBlob ? QStringLiteral("(%1 bytes)").arg(f->AsBytes().size()) : f->AsString());
        }
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}
