// The item model over a data source: rows fetched in blocks, cells read
// without moving the dataset, edits through the model, resets on changes.

#include "platform/dataset/BufferedDataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/DataSource.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {
void Fill(TBufferedDataSet& ds, int rows)
{
    ds.AddColumn(QStringLiteral("Id"), ftInteger);
    ds.AddColumn(QStringLiteral("Name"), ftString, 10);
    for (int i = 1; i <= rows; ++i)
        ds.AddRow({i, QStringLiteral("N%1").arg(i)});
}
} // namespace

TEST(DataSetModel, FetchesInBlocksAndReadsWithoutMoving)
{
    TBufferedDataSet ds(nullptr);
    Fill(ds, TDataSetModel::FetchBlock + 10);
    TDataSource source(nullptr);
    source.SetDataSet(&ds);
    TDataSetModel model;
    model.SetDataSource(&source);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));   // closed
    ds.Open();
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), TDataSetModel::FetchBlock);
    model.FetchAll();
    EXPECT_EQ(model.rowCount(), TDataSetModel::FetchBlock + 10);
    EXPECT_EQ(model.data(model.index(99, 1)).toString(), QStringLiteral("N100"));
    EXPECT_EQ(ds.RecNo(), 1);   // reading cells never moves the dataset
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    QSignalSpy moved(&model, &TDataSetModel::CurrentRowChanged);
    ds.Next();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.takeFirst().at(0).toInt(), 1);
    model.SetCurrentRow(5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Id"))->AsInteger(), 6);
}

TEST(DataSetModel, EditsThroughTheModelAndFollowsFilters)
{
    TBufferedDataSet ds(nullptr);
    Fill(ds, 5);
    ds.OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName(QStringLiteral("Id"))->AsInteger() % 2 == 1; };
    TDataSource source(nullptr);
    source.SetDataSet(&ds);
    TDataSetModel model;
    model.SetDataSource(&source);
    ds.Open();
    model.FetchAll();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(2, 1), QStringLiteral("Three")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Three"));
    EXPECT_EQ(ds.State(), dsBrowse);
    // A value the field refuses is reported, not thrown through Qt.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x1")));
    EXPECT_EQ(ds.State(), dsBrowse);

    ds.SetFiltered(true);
    ds.First();   // a dataset change resets the model
    model.FetchAll();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Three"));
    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
}
