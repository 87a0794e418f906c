#pragma once
// TXmlImportWizardForm: describes one XML file as a table of the XML
// connection. Page 1 shows the document's tree: the user picks the record
// element and whether attributes and nested elements are fields. Page 2
// lists the fields of that element, whose type and size the user sets.

#include "data/connections/xml/XmlDom.h"
#include "data/filewizards_widgets/ImportAdvancedForm.h"
#include "data/filewizards_widgets/WizardForm.h"

#include <vector>

class QCheckBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

// A row of the field list: name, type (an index into the types "String",
// "Integer", "Float", "Date", "Bool", "Time", "Currency") and size.
struct TXmlFieldRow
{
    QString Name;
    int DataType = 0;
    int Size = 50;
};

class TXmlImportWizardForm : public TWizardForm
{
    Q_OBJECT

public:
    explicit TXmlImportWizardForm(QWidget* parent = nullptr);

    // Shows every node of the file's document in the tree; raises the
    // parser's error.
    void LoadXmlFile(const QString& fileName);
    // "/" + the caption of every item from the top down to the selected one
    // ("/orders/list/order"); empty when nothing is selected.
    QString RecordNodePath() const;
    // The selected item's parent's path.
    QString RootPath() const;

    bool AttributesAsFields() const;
    bool ExpandNodeAsFields() const;
    std::vector<TXmlFieldRow> FieldRows() const;
    const TImportSettings& Settings() const { return FSettings; }
    void SetSettings(const TImportSettings& settings) { FSettings = settings; }

    QTreeWidget* Tree() const { return FTree; }
    QTableWidget* FieldList() const { return FList; }
    QPushButton* AdvancedButton() const { return FAdvanced; }
    // The type names of the field list, in the order of the text field types.
    static const QStringList& TypeNames();
    // The size a size cell's text gives: Previous when the text is not a
    // whole number from 0 to 65535.
    static int SizeOfText(const QString& text, int previous);

protected:
    void AfterPageChange(int fromPage, int toPage, bool forward) override;
    void Finish() override;

private:
    TXmlDomDocument FDocument;
    QTreeWidget* FTree;
    QCheckBox* FAttributesAsFields;
    QCheckBox* FExpandNodeAsFields;
    QTableWidget* FList;
    QPushButton* FAdvanced;
    TImportSettings FSettings;

    const QTreeWidgetItem* SelectedItem() const;
    void AddNodeItems(const TXmlDomNode* node, QTreeWidgetItem* parent);
    void FillFieldList(const TXmlDomNode* node);
    void AddFieldRow(const QString& name);
    void ShowAdvanced();
};
