#pragma once
// TDataSetModel: a Qt item model over a data source, for the grids. Rows are
// the records the dataset shows (filter applied), fetched in blocks as the
// view scrolls; columns are the visible fields. Reading a cell never moves
// the dataset's current record; editing a cell moves to its record, edits,
// and posts.

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/DataSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class TDataSet;
class TField;

class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDataSetModel(QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    // Records fetched per block.
    static constexpr int FetchBlock = 256;
    // Fetches every remaining record (tests, "Count" in a grid menu).
    void FetchAll();
    TField* FieldOfColumn(int column) const;
    TBookmark BookmarkOfRow(int row) const;
    // The row of the dataset's current record; -1 when it is not fetched.
    int CurrentRow() const;
    // Makes the record of a row the dataset's current record.
    void SetCurrentRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    void CurrentRowChanged(int row);
    void StateChanged();

private:
    class TModelLink;
    std::unique_ptr<TModelLink> FLink;
    std::vector<TField*> FColumns;
    std::vector<TBookmark> FRows;
    QHash<TBookmark, int> FRowOfBookmark;
    bool FAllFetched = true;
    mutable QHash<int, QStringList> FDisplayCache;

    void Reset();
    void RecordChanged();
    QStringList RowTexts(int row) const;
};
