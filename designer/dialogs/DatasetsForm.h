#pragma once
// The report's queries: the list dialog "Datasets" (TDatasetsForm) and the
// editor of one query (TDatasetsEditForm): its name, the connection kind
// with that kind's settings frame, the SQL text with completion of table
// and field names, a Test that opens the query, and a Data page that shows
// the records of a successful test.

#include "designer/dialogs/DesignTarget.h"
#include "designer/dialogs/EditForm.h"
#include "designer/dialogs/ItemsForm.h"

#include <QStringList>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QsciScintilla;
class TConnection;
class TConnectionFrame;
class TDataSet;
class TDataSource;
class TReportQuery;
class TvxDBGrid;

// What completion offers at the end of the text before the caret: after
// "." the fields of the table named before it (nothing for a table the
// connection does not know), else the connection's tables.
QStringList SqlCompletionItems(TConnection& connection, const QString& textBeforeCaret);

class TDatasetsEditForm : public TEditForm
{
    Q_OBJECT

public:
    TDatasetsEditForm(const TDesignTarget& target, QWidget* parent = nullptr);
    ~TDatasetsEditForm() override;

    QTabWidget* PageControl1() const { return FPages; }
    QWidget* tbConnection() const { return FConnectionPage; }
    QWidget* tbData() const { return FDataPage; }
    QLineEdit* eName() const { return FName; }
    QComboBox* eConnectionType() const { return FConnectionType; }
    QWidget* Panel2() const { return FFramePanel; }
    QsciScintilla* eSQL() const { return FSQL; }
    QPushButton* btnTestSQL() const { return FTestSQL; }
    QPushButton* btnVariables() const { return FVariables; }
    TvxDBGrid* DataGrid() const { return FGrid; }

    // The class name of the chosen kind.
    QString ConnectionClassName() const;
    TConnection* Connection() const { return FConnection.get(); }
    TConnectionFrame* Frame() const { return FFrame; }
    // The dataset of the last successful Test (nullptr when none).
    TDataSet* TestDataset() const { return FTestDataset.get(); }

    // Fills the dialog from a query: the kind, its settings, the SQL and,
    // when asked, the name.
    void LoadFrom(const TReportQuery& query, bool withName);
    // Writes name, kind, settings and SQL into the query.
    void WriteTo(TReportQuery& query) const;

    // A new scratch connection of the chosen kind with its frame; the
    // source's settings are copied when one is given.
    void SelectConnectionType(const TConnection* source = nullptr);
    // Takes the frame's settings and connects with them, unless connected
    // with exactly these already.
    void EnsureConnected();
    void btnTestSQLClick();
    // Runs the tested query again with the Data page's quick filter.
    void FilterTestDataset();
    // Opens the completion list at the caret (after "." and on Ctrl+Space).
    void ShowCompletion();
    class TScintillaCompletion* Completion() const { return FCompletion; }
    void btnOkClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDesignTarget FTarget;
    QString FOpeningName;
    std::unique_ptr<TConnection> FConnection;
    TConnectionFrame* FFrame = nullptr;
    std::unique_ptr<TDataSource> FDataSource;
    std::unique_ptr<TDataSet> FTestDataset;
    QString FTestedSQL;
    // The settings the connection was made with (empty while not connected).
    QStringList FConnectedSettings;

    QTabWidget* FPages;
    QWidget *FConnectionPage, *FDataPage;
    QLineEdit* FName;
    QComboBox* FConnectionType;
    QWidget* FFramePanel;
    QsciScintilla* FSQL;
    QPushButton *FTestSQL, *FVariables;
    TvxDBGrid* FGrid;

    class TScintillaCompletion* FCompletion;

    void FreeTestDataset();
};

class TDatasetsForm : public TItemsForm
{
    Q_OBJECT

public:
    TDatasetsForm(const TDesignTarget& target, QWidget* parent = nullptr);

protected:
    void AddItem() override;
    void EditItem() override;
    void DeleteItem(int index) override;
    void CopyItem() override;
    void FillList() override;

private:
    TDesignTarget FTarget;

    TReportQuery* CurrentQuery() const;
    void AddFrom(TDatasetsEditForm& dialog);
};

void ShowDatasetsForm(const TDesignTarget& target, QWidget* parent = nullptr);
