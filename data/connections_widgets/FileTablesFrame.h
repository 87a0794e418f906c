#pragma once
// The settings frame of the folder connections (text and XML files): the
// folder with a "..." button, the list of tables, and "&Add" (a file of
// the folder described with the kind's import wizard) and "&Delete".

#include "data/connections_widgets/ConnectionFrame.h"

class QListWidget;
class TFileSqlConnection;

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
