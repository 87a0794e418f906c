#pragma once
// The dialog behind the ADO frame's "Define" button: it lists the ODBC data
// sources and drivers of this system; choosing one puts it into the
// connection string, which can also be edited by hand.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TOdbcSourceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TOdbcSourceDialog(QWidget* parent = nullptr);

    QString ConnectionString() const;
    void SetConnectionString(const QString& text);

    QListWidget* Sources() const { return FSources; }
    QLineEdit* ConnectionStringEdit() const { return FConnectionString; }
    QPushButton* OkButton() const { return FOk; }

    // The string with the data source or driver of an entry in place of the
    // one it named (a DSN replaces a driver and the other way round; an ADO
    // provider goes).
    static QString WithSource(const QString& connectionString, const QString& attribute, const QString& value);

private:
    QListWidget* FSources;
    QLineEdit* FConnectionString;
    QPushButton* FOk;

    void SourceChosen(QListWidgetItem* item);
};
