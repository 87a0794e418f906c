#pragma once
// TRowCursorDataSet: the navigation shared by datasets that hold their
// records in memory as rows 0..RowCount()-1 (the in-memory table, a fetched
// SQL result). The cursor stands on a row, before the first (-1) or after
// the last (RowCount()). A bookmark carries the id of its row, which stays
// with the row while others are inserted or removed; the descendant keeps
// the ids and finds a row by its bookmark.

#include "platform/dataset/DataSet.h"

#include <cstdint>

class TRowCursorDataSet : public TDataSet
{
public:
    using TDataSet::TDataSet;

    bool BookmarkValid(const TBookmark& bookmark) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

protected:
    virtual int RowCount() const = 0;
    // Index of the row a bookmark names; -1 when there is none.
    virtual int IndexOfBookmark(const TBookmark& bookmark) const = 0;
    // Fills a record buffer from a row, its bookmark included.
    virtual void ReadRow(int row, TRecordBuffer& buffer) = 0;

    // A row's bookmark, and the row id a bookmark carries (false when it is
    // not a row bookmark).
    static TBookmark BookmarkOfRowId(int64_t id);
    static bool RowIdOfBookmark(const TBookmark& bookmark, int64_t& id);

    bool IsCursorOpen() const override { return FCursorOpen; }
    // Opening or closing puts the cursor before the first row.
    void SetCursorOpen(bool open)
    {
        FCursorOpen = open;
        FCursor = -1;
    }
    void InternalFirst() override { FCursor = -1; }
    void InternalLast() override { FCursor = RowCount(); }
    TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    int GetRecordCount() override { return RowCount(); }
    int GetRecNo() override;
    void InternalSetRecNo(int value) override;

    bool CursorOnRow() const { return FCursor >= 0 && FCursor < RowCount(); }
    // Raises "Record not found" unless the cursor stands on a row.
    void CheckCursorOnRow();

    int FCursor = -1;

private:
    bool FCursorOpen = false;
};
