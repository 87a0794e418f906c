#pragma once
// TvxEdit2: the data-entry edit whose value is a key of a registered table
// (TvxTable). It shows the looked-up text of the key as its lookup caption
// ("Can't find" when the key is missing), lists the table's records in a
// drop-down grid (the button's drop-down or Space) and opens the table's
// registered lookup form (the button or F5). With LookupTable empty it is a
// plain TvxEdit.
//
//     auto* customer = new TvxEdit2(form);
//     customer->SetLookupTable("Customers");
//     customer->SetLookupKeyField("ID");
//     customer->SetLookupResultField("NAME");

#include "ui/edits/Edit.h"

#include <memory>

class TvxDBGrid;
class TvxDataSource;
class TvxTable;

// What a lookup form may offer to the edit: moving to the record of a key,
// showing records for viewing only, and running modally (mrOk or another
// result).
class ILookupFormWindow
{
public:
    virtual ~ILookupFormWindow() = default;
    virtual void LocateKey(const QString& keyField, const Variant& value) = 0;
    virtual void SetViewOnly() = 0;
    virtual int ExecuteLookup() = 0;
};

class TvxEdit2 : public TvxEdit
{
    Q_OBJECT

public:
    explicit TvxEdit2(QWidget* parent = nullptr);
    ~TvxEdit2() override;

    const QString& LookupTable() const { return FLookupTable; }
    void SetLookupTable(const QString& value) { FLookupTable = value; }
    const QString& LookupKeyField() const { return FLookupKeyField; }
    void SetLookupKeyField(const QString& value) { FLookupKeyField = value; }
    const QString& LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const QString& value) { FLookupResultField = value; }
    const QString& LookupFilter() const { return FLookupFilter; }
    void SetLookupFilter(const QString& value) { FLookupFilter = value; }
    const QString& LookupFilterEx() const { return FLookupFilterEx; }
    void SetLookupFilterEx(const QString& value) { FLookupFilterEx = value; }

    // The edit's own copy of the registered table, made on first need and opened.
    TvxTable* OpenLookupTable();
    TvxTable* LookupTableObject() const { return FTable.get(); }
    virtual void GetLookupFilter(QString& filter) const { filter = FLookupFilter; }
    void ShowLookupForm(bool select);
    void DropDownGrid();
    // The grid of the open drop-down (nullptr when none is open).
    TvxDBGrid* DropDownGridWidget() const { return FGrid; }

    TEditEditor* CreateEditor() override;
    void ButtonAction() override;
    void ShowLookup() override;
    void DefaultLookup(uint8_t& lookupResult) override;
    void DropDown() override;
    int Validate(bool silent) override;

private:
    QString FLookupTable;
    QString FLookupKeyField;
    QString FLookupResultField;
    QString FLookupFilter;
    QString FLookupFilterEx;
    std::unique_ptr<TvxTable> FTable;
    TvxDBGrid* FGrid = nullptr;

    void ChooseFromGrid(TvxTable* table);
};

// Space opens the drop-down grid of an edit bound to a table.
class TEdit2Editor : public TEditEditor
{
    Q_OBJECT

public:
    explicit TEdit2Editor(TvxEdit2* edit) : TEditEditor(edit), FEdit2(edit) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TvxEdit2* FEdit2;
};
