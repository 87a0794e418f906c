#include "platform/dataset/DataSetModel.h"

#include "platform/dataset/DataSet.h"

class TDataSetModel::TModelLink : public TDataLink
{
public:
    explicit TModelLink(TDataSetModel& model) : FModel(model) {}

protected:
    void ActiveChanged() override { FModel.Reset(); }
    void LayoutChanged() override { FModel.Reset(); }
    void DataSetChanged() override { FModel.Reset(); }
    void DataSetScrolled(int) override { Q_EMIT FModel.CurrentRowChanged(FModel.CurrentRow()); }
    void RecordChanged(TField*) override { FModel.RecordChanged(); }
    void EditingChanged() override { Q_EMIT FModel.StateChanged(); }

private:
    TDataSetModel& FModel;
};

namespace {
constexpr int kCacheLimit = 1024;

Qt::Alignment AlignmentOf(const TField* field)
{
    switch (field->Alignment()) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
} // namespace

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent), FLink(std::make_unique<TModelLink>(*this)) {}

TDataSetModel::~TDataSetModel()
{
    FLink->SetDataSource(nullptr);
}

TDataSource* TDataSetModel::DataSource() const
{
    return FLink->DataSource();
}

void TDataSetModel::SetDataSource(TDataSource* source)
{
    FLink->SetDataSource(source);
    Reset();
}

TDataSet* TDataSetModel::DataSet() const
{
    return FLink->Active() ? FLink->DataSet() : nullptr;
}

void TDataSetModel::Reset()
{
    beginResetModel();
    FColumns.clear();
    FRows.clear();
    FRowOfBookmark.clear();
    FDisplayCache.clear();
    FAllFetched = true;
    if (TDataSet* ds = DataSet()) {
        for (TField* f : ds->Fields())
            if (f->Visible())
                FColumns.push_back(f);
        FAllFetched = false;
    }
    endResetModel();
    Q_EMIT StateChanged();
}

void TDataSetModel::RecordChanged()
{
    const int row = CurrentRow();
    FDisplayCache.remove(row);
    if (row >= 0 && !FColumns.empty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
}

TField* TDataSetModel::FieldOfColumn(int column) const
{
    return column >= 0 && column < int(FColumns.size()) ? FColumns[size_t(column)] : nullptr;
}

TBookmark TDataSetModel::BookmarkOfRow(int row) const
{
    return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)] : TBookmark();
}

int TDataSetModel::CurrentRow() const
{
    TDataSet* ds = DataSet();
    if (!ds)
        return -1;
    return FRowOfBookmark.value(ds->GetBookmark(), -1);
}

void TDataSetModel::SetCurrentRow(int row)
{
    TDataSet* ds = DataSet();
    if (!ds || row < 0 || row >= int(FRows.size()))
        return;
    try {
        ds->GotoBookmark(FRows[size_t(row)]);
    } catch (const std::exception& e) {
        HandleDataSetException(e);
    }
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

bool TDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !FAllFetched && DataSet();
}

void TDataSetModel::fetchMore(const QModelIndex& parent)
{
    TDataSet* ds = DataSet();
    if (parent.isValid() || FAllFetched || !ds)
        return;
    std::vector<TBookmark> found;
    try {
        const int n = ds->ScanRecords(FRows.empty() ? TBookmark() : FRows.back(), FetchBlock,
                                      [&](const TBookmark& bm) {
                                          found.push_back(bm);
                                          return true;
                                      });
        if (n < FetchBlock)
            FAllFetched = true;
    } catch (const std::exception& e) {
        FAllFetched = true;
        HandleDataSetException(e);
    }
    if (found.empty())
        return;
    const int first = int(FRows.size());
    beginInsertRows(QModelIndex(), first, first + int(found.size()) - 1);
    for (TBookmark& bm : found) {
        FRowOfBookmark.insert(bm, int(FRows.size()));
        FRows.push_back(std::move(bm));
    }
    endInsertRows();
}

void TDataSetModel::FetchAll()
{
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

QStringList TDataSetModel::RowTexts(int row) const
{
    auto it = FDisplayCache.constFind(row);
    if (it != FDisplayCache.constEnd())
        return *it;
    QStringList texts;
    TDataSet* ds = DataSet();
    if (!ds)
        return texts;
    auto readAll = [&] {
        for (TField* f : FColumns)
            texts << f->DisplayText();
    };
    try {
        const bool editingThisRow = (ds->State() == dsEdit) && ds->GetBookmark() == FRows[size_t(row)];
        if (editingThisRow)
            readAll();
        else
            ds->ReadRecordAt(FRows[size_t(row)], readAll);
    } catch (const std::exception& e) {
        HandleDataSetException(e);
    }
    if (FDisplayCache.size() >= kCacheLimit)
        FDisplayCache.clear();
    FDisplayCache.insert(row, texts);
    return texts;
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FRows.size()) || index.column() >= int(FColumns.size()))
        return {};
    TField* field = FColumns[size_t(index.column())];
    if (role == Qt::TextAlignmentRole)
        return int(AlignmentOf(field));
    if (role == Qt::DisplayRole) {
        const QStringList texts = RowTexts(index.row());
        return index.column() < texts.size() ? texts[index.column()] : QString();
    }
    if (role == Qt::EditRole) {
        QString text;
        TDataSet* ds = DataSet();
        try {
            if (ds)
                ds->ReadRecordAt(FRows[size_t(index.row())], [&] { text = field->Text(); });
        } catch (const std::exception& e) {
            HandleDataSetException(e);
        }
        return text;
    }
    return {};
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        const TField* field = FieldOfColumn(section);
        return field ? field->DisplayLabel() : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TField* field = FieldOfColumn(index.column());
    TDataSet* ds = DataSet();
    if (ds && field && ds->CanModify() && !field->ReadOnly() && field->FieldKind() == fkData
        && !FLink->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDataSet* ds = DataSet();
    TField* field = FieldOfColumn(index.column());
    if (role != Qt::EditRole || !ds || !field || index.row() >= int(FRows.size()))
        return false;
    try {
        if (ds->GetBookmark() != FRows[size_t(index.row())])
            ds->GotoBookmark(FRows[size_t(index.row())]);
        ds->Edit();
        field->SetText(value.toString());
        ds->Post();
    } catch (const std::exception& e) {
        try {
            if (ds->State() == dsEdit)
                ds->Cancel();
        } catch (...) {
        }
        HandleDataSetException(e);
        return false;
    }
    return true;
}
