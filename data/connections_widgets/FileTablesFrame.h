#pragma once
// The settings frame of the folder connections (text and XML files): the
// folder with a "..." button, the list of tables, and "&Add" (a file of
// the folder described with the kind's import wizard) and "&Delete".

#include "data/connections_widgets/ConnectionFrame.h"
#include "data/filewizards_widgets/ImportAdvancedForm.h"

#include <QStringList>

class QListWidget;
class TFileSqlConnection;

// The wizard's number, date, time and Boolean formats into a table of
// either folder kind (the text kind's float format, CSV and trimming are
// its own).
template <typename Table>
void AssignImportFormats(Table& table, const TImportSettings& s)
{
    table.SetThousandSeparator(s.ThousandSeparator);
    table.SetDecimalSeparator(s.DecimalSeparator);
    table.SetDateFormat(s.DateFormat);
    table.SetEmptyDate(s.EmptyDate);
    table.SetTimeFormat(s.TimeFormat);
    table.SetEmptyTime(s.EmptyTime);
    table.SetBoolTrue(s.BoolTrue);
    table.SetBoolFalse(s.BoolFalse);
}

// The names of a collection's tables, in order.
template <typename Tables>
QStringList TableNamesOf(const Tables& tables)
{
    QStringList names;
    for (int i = 0; i < tables.Count(); ++i)
        names << tables.GetItem(i)->TableName();
    return names;
}

class TFileTablesFrame : public TConnectionFrame
{
    Q_OBJECT

public:
    TFileTablesFrame(TConnection& connection, const QString& heading, const QString& databaseCaption,
                     QWidget* parent = nullptr);

    void WriteFrame() override;
    void ReadFrame() override;

    QLineEdit* DatabaseEdit() const { return FDatabase; }
    QListWidget* TableList() const { return FTables; }
    QPushButton* AddButton() const { return FAdd; }
    QPushButton* DeleteButton() const { return FDelete; }

    // The buttons' actions.
    void BrowseDatabase();
    void AddTable();
    void DeleteTable();

protected:
    TFileSqlConnection& FileConnection() const;
    // The open dialog's filter.
    virtual QString TableFilter() const = 0;
    // Describes the file with the kind's wizard and appends its table;
    // false when the user cancelled.
    virtual bool RunWizard(const QString& fileName) = 0;
    virtual QStringList TableNames() const = 0;
    virtual void RemoveTable(int index) = 0;
    void FillTables();

private:
    QLineEdit* FDatabase;
    QListWidget* FTables;
    QPushButton* FAdd;
    QPushButton* FDelete;
};
