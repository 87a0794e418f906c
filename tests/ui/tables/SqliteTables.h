/*
 * Backs the table framework in the tests with a SQLite database reached through Qt SQL.
 * TSqliteTables owns a database file in a temporary directory and a connection named after its own
 * address. It runs the schema statements it is given and creates one TSqliteTableDataSet per table
 * on that connection. Each dataset finds the connection by name on every query, so it works only
 * while the TSqliteTables that made it still has the connection registered. Filtering goes through
 * a TvxDBFilter kept in step with the dataset's own filter text and options.
 */
#pragma once
// A table-framework backend over SQLite (Qt SQL), for the tests: each table
// reads its whole SQL table (or its SQL text) into a buffered dataset,
// writes inserts, updates and deletes back by the first column (the key),
// and filters records with the datasets' filter language.

#include "engine/textdata/FilterParser.h"
#include "platform/dataset/BufferedDataSet.h"
#include "platform/values/FormatSettings.h"
#include "ui/tables/Table.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <stdexcept>

namespace lm::test {

// Dataset over one SQL table or query; TSqliteTables fills TableName and SelectSQL in PrepareTable
// or PrepareQuery before the dataset opens.
class TSqliteTableDataSet : public TBufferedDataSet
{
public:
    TSqliteTableDataSet(TComponent* owner, QString connection)
        : TBufferedDataSet(owner), FConnection(std::move(connection)), FFilter(this)
    {
    }
    ~TSqliteTableDataSet() override { CloseForDestruction(); }

    // Target of every insert, update and delete, and the table whose declared column types are
    // read on the first fetch.
    QString TableName;
    // When empty, the whole of TableName is read.
    QString SelectSQL;

    // Passes the text to both the base and FFilter, so AcceptFilterText judges records by the same
    // text the base holds.
    void SetFilterText(const QString& text) override
    {
        TBufferedDataSet::SetFilterText(text);
        FFilter.SetFilterText(text);
    }
    // Options are passed to both sides for the same reason as the filter text.
    void SetFilterOptions(TFilterOptions options) override
    {
        TBufferedDataSet::SetFilterOptions(options);
        FFilter.SetOptions(options);
    }
    // Reads the table again, keeping the fields.
    void Reload()
    {
        // The fields survive because InternalFetch rebuilds columns only when there are none.
        Close();
        Open();
    }

protected:
    void InternalFetch() override
    {
        // Rows are dropped on every fetch. Columns are built only on the first fetch, from a query
        // that returns no rows.
        ClearRows();
        if (ColumnCount() == 0) {
            ClearColumns();
            QSqlQuery q(Db());
            // "LIMIT 0" yields the result's field names without reading any data.
            if (!q.exec(Select() + QStringLiteral(" LIMIT 0")))
                throw Exception(q.lastError().text());
            // Column types from the declared types of the table.
            for (int i = 0; i < q.record().count(); ++i)
                AddColumn(q.record().fieldName(i), TypeOf(q.record().fieldName(i)), 50);
        }
        // Values are read by position, matching the column order built above from the same select.
        QSqlQuery q(Db());
        if (!q.exec(Select()))
            throw Exception(q.lastError().text());
        while (q.next()) {
            std::vector<Variant> values;
            for (int i = 0; i < ColumnCount(); ++i)
                values.push_back(ToVariant(q.value(i), Column(i).DataType));
            AddRow(std::move(values));
        }
    }
    // Writes every column in column order as positional parameters, so values must hold one entry
    // per column.
    void ApplyInsert(const std::vector<Variant>& values) override
    {
        QStringList names, marks;
        for (int i = 0; i < ColumnCount(); ++i) {
            names << Column(i).Name;
            marks << QStringLiteral("?");
        }
        Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(TableName, names.join(u','), marks.join(u',')),
             values);
    }
    // Sets every column from newValues and matches the row by the old first-column value, so a
    // changed key is written too. For example, changing customer 2 to 20 binds (20, 'Beta',
    // 'Praha', 2).
    void ApplyUpdate(const std::vector<Variant>& oldValues, const std::vector<Variant>& newValues) override
    {
        QStringList sets;
        for (int i = 0; i < ColumnCount(); ++i)
            sets << Column(i).Name + QStringLiteral("=?");
        std::vector<Variant> params = newValues;
        params.push_back(oldValues.at(0));
        Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(TableName, sets.join(u','), Column(0).Name), params);
    }
    // Matches only on the first column, so every row with that key value is removed.
    void ApplyDelete(const std::vector<Variant>& values) override
    {
        Exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(TableName, Column(0).Name), {values.at(0)});
    }
    bool AcceptFilterText() override { return FFilter.AcceptRecord(); }

private:
    QString FConnection;
    TvxDBFilter FFilter;

    // Looked up by connection name on each call rather than held.
    QSqlDatabase Db() const { return QSqlDatabase::database(FConnection); }
    QString Select() const
    {
        return SelectSQL.isEmpty() ? QStringLiteral("SELECT * FROM ") + TableName : SelectSQL;
    }
    TFieldType TypeOf(const QString& column) const
    {
        QSqlQuery q(Db());
        QString declared;
        if (!TableName.isEmpty() && q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(TableName)))
            while (q.next())
                if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
                    declared = q.value(2).toString().toUpper();
        if (declared.startsWith(QStringLiteral("INT")))
            return ftInteger;
        if (declared == QStringLiteral("REAL") || declared == QStringLiteral("FLOAT"))
            return ftFloat;
        if (declared == QStringLiteral("DATE"))
            return ftDate;
        if (declared == QStringLiteral("BOOLEAN"))
            return ftBoolean;
        return ftString;
    }
    static Variant ToVariant(const QVariant& v, TFieldType type)
    {
        // A SQL NULL stays null whatever the column type.
        if (v.isNull())
            return Variant::null();
        switch (type) {
        case ftInteger: return Variant(v.toInt());
        case ftFloat: return Variant(v.toDouble());
        case ftBoolean: return Variant(v.toInt() != 0);
        // Dates are stored as ISO text and parsed back from it.
        case ftDate: return Variant::fromDate(QDateToDateTime(QDate::fromString(v.toString(), Qt::ISODate)));
        default: return Variant(v.toString());
        }
    }
    // Reverses ToVariant. Null and empty values become SQL NULL, dates become ISO date text and
    // booleans become 1 or 0. Any other value is bound as a 64-bit integer.
    static QVariant ToQVariant(const Variant& v)
    {
        if (v.isNull() || v.isEmpty())
            return QVariant();
        if (v.isText())
            return v.toString();
        if (v.type() == VarType::Date)
            return DateTimeToQDateTime(v.toDateTime()).date().toString(Qt::ISODate);
        if (v.type() == VarType::Double)
            return v.toDouble();
        if (v.type() == VarType::Boolean)
            return v.toBool() ? 1 : 0;
        return qlonglong(v.toInt64());
    }
    // Binds the parameters in order to the "?" marks and throws the database's error text if
    // execution fails.
    void Exec(const QString& sql, const std::vector<Variant>& params)
    {
        QSqlQuery q(Db());
        q.prepare(sql);
        for (const Variant& p : params)
            q.addBindValue(ToQVariant(p));
        if (!q.exec())
            throw Exception(q.lastError().text());
    }
};

// Database for the table framework in tests: one temporary SQLite file and one named connection
// per instance.
class TSqliteTables : public TvxDatabase
{
public:
    explicit TSqliteTables(const QStringList& statements) : TvxDatabase(nullptr)
    {
        // The address in the name keeps connections of instances that exist at the same time
        // apart.
        FConnection = QStringLiteral("vxtables_") + QString::number(quintptr(this));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        // The file sits in FDir, which removes it when the object is destroyed; FDir is
        // constructed before this body runs.
        db.setDatabaseName(FDir.filePath(QStringLiteral("tables.db")));
        if (!db.open())
            throw std::runtime_error("cannot create the test database");
        // Statements run in the given order; the first one that fails throws with the statement
        // appended to the error.
        for (const QString& statement : statements)
            ExecSql(statement);
    }
    ~TSqliteTables() override
    {
        // The connection is closed and removed in the body, before the members, including FDir,
        // are destroyed.
        QSqlDatabase::database(FConnection).close();
        QSqlDatabase::removeDatabase(FConnection);
    }
    void ExecSql(const QString& statement)
    {
        QSqlQuery q(QSqlDatabase::database(FConnection));
        if (!q.exec(statement))
            throw std::runtime_error(q.lastError().text().toStdString() + " in " + statement.toStdString());
    }
    // A single value of a query.
    QVariant Value(const QString& sql)
    {
        // Takes the first column of the first row. A failed query or an empty result gives an
        // invalid QVariant.
        QSqlQuery q(QSqlDatabase::database(FConnection));
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }

    bool GetActive() const override { return true; }
    std::unique_ptr<TDataSet> CreateDataSet(TvxTable*) override
    {
        // The table argument is not used, and the dataset has no owner; the returned pointer owns
        // it.
        return std::make_unique<TSqliteTableDataSet>(nullptr, FConnection);
    }
    void PrepareTable(TvxTable* table, bool) override { Of(table)->TableName = table->TableName(); }
    void PrepareQuery(TvxTable* table) override
    {
        // The table name is kept for queries as well, so writes and column types still refer to
        // the underlying table.
        Of(table)->TableName = table->TableName();
        // The query's lines are joined with spaces into one statement.
        Of(table)->SelectSQL = table->SQL().join(u' ');
    }
    // Sets the filter on the table's dataset and leaves it there. It then scans from the first
    // record, comparing the key's text with the value's text. It returns with the cursor on the
    // first match, or at the end when nothing matches.
    bool LocateLookup(TvxTable* table, const QString& keyField, const QString& filter, const Variant& value) override
    {
        TDataSet* ds = table->DataSet();
        if (!filter.isEmpty()) {
            ds->SetFilter(filter);
            ds->SetFiltered(true);
        }
        TField* key = ds->FieldByName(keyField);
        for (ds->First(); !ds->Eof(); ds->Next())
            if (key->AsString() == value.toString())
                return true;
        return false;
    }
    // No backend-specific field is made, so the framework's own field is used.
    TField* CreateField(TvxTable*, TvxField*) override { return nullptr; }
    void ApplyFilter(TvxTable* table, const QString& filterText, TFilterOptions options) override
    {
        TDataSet* ds = table->DataSet();
        // Options are set before the text, so the filter is built with them.
        ds->SetFilterOptions(options);
        ds->SetFilter(filterText);
        ds->SetFiltered(true);
    }
    // Only the text is cleared; the Filtered flag is left as it was.
    void RemoveFilter(TvxTable* table) override { table->DataSet()->SetFilter(QString()); }
    void ApplyIndex(TvxTable*) override {}
    void RefreshTable(TvxTable* table) override
    {
        // A closed or missing dataset is skipped, because Reload would open it.
        if (table->DataSet() && table->DataSet()->Active())
            Of(table)->Reload();
    }
    bool TableExists(const QString& tableName) override
    {
        // Compared ignoring case, so "Customers" finds the customers table.
        return QSqlDatabase::database(FConnection).tables().contains(tableName, Qt::CaseInsensitive);
    }
    // Every post error is left to the caller.
    bool HandlePostError(TvxTable*, const std::exception&) override { return false; }

private:
    QTemporaryDir FDir;
    QString FConnection;

    // Valid only for datasets made by CreateDataSet.
    static TSqliteTableDataSet* Of(TvxTable* table) { return static_cast<TSqliteTableDataSet*>(table->DataSet()); }
};

} // namespace lm::test
