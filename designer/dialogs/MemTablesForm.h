#pragma once
// The report's memory tables: the list dialog (TMemTablesForm) and the
// editor of one table (TMemTablesEditForm): its name and a grid of fields
// (name, data type from a pick list, size).

#include "designer/dialogs/DesignTarget.h"
#include "designer/dialogs/EditForm.h"
#include "designer/dialogs/ItemsForm.h"

class QLineEdit;
class TvxStringGrid;
class TvxrMemTable;

// Checks the field rows (the grid without its header row) and, when all
// pass and a table is given, rebuilds its fields in row order. Raises
// "Field with name X already exists.", "Unknown Data Type." or "Insert size
// between 1 and 250.".
void ApplyMemTableRows(const TvxStringGrid& grid, TvxrMemTable* table);

class TMemTablesEditForm : public TEditForm
{
    Q_OBJECT

public:
    TMemTablesEditForm(const TDesignTarget& target, QWidget* parent = nullptr);

    QLineEdit* eName() const { return FName; }
    TvxStringGrid* eFields() const { return FFields; }

    // One row per field of the table below the header; the name only when asked.
    void LoadFrom(const TvxrMemTable& table, bool withName);
    void WriteTo(TvxrMemTable& table) const;

    void btnOkClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDesignTarget FTarget;
    QString FOpeningName;
    QLineEdit* FName;
    TvxStringGrid* FFields;
};

class TMemTablesForm : public TItemsForm
{
    Q_OBJECT

public:
    TMemTablesForm(const TDesignTarget& target, QWidget* parent = nullptr);

protected:
    void AddItem() override;
    void EditItem() override;
    void DeleteItem(int index) override;
    void CopyItem() override;
    void FillList() override;

private:
    TDesignTarget FTarget;

    TvxrMemTable* CurrentTable() const;
    void AddFrom(TMemTablesEditForm& dialog);
};

void ShowMemTablesForm(const TDesignTarget& target, QWidget* parent = nullptr);
