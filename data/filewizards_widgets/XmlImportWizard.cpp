#include "data/filewizards_widgets/XmlImportWizard.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/widgets/ModalRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum TXmlListColumn { xlcName = 0, xlcType = 1, xlcSize = 2 };

// The cell editors of the field list: a combo of the types, an edit of the
// size (all selected); a size that is no number keeps the one before.
class TXmlFieldDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == xlcType) {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("cbDataType"));
            combo->addItems(TXmlImportWizardForm::TypeNames());
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("eSize"));
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(index.data(Qt::UserRole).toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(QString::number(index.data(Qt::UserRole).toInt()));
            edit->selectAll();
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentIndex(), Qt::UserRole);
            model->setData(index, combo->currentText(), Qt::DisplayRole);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            const int size = TXmlImportWizardForm::SizeOfText(edit->text(), index.data(Qt::UserRole).toInt());
            model->setData(index, size, Qt::UserRole);
            model->setData(index, QString::number(size), Qt::DisplayRole);
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 24);
    }
};

QString CellText(const QString& text)
{
    // An empty cell shows blanks, so that it can still be clicked.
    return text.isEmpty() ? QStringLiteral("     ") : text;
}

} // namespace

TXmlImportWizardForm::TXmlImportWizardForm(QWidget* parent) : TWizardForm(parent)
{
    setObjectName(QStringLiteral("XmlImportWizardForm"));
    setWindowTitle(QStringLiteral("Xml import wizard"));
    resize(480, 400);

    auto* first = new QVBoxLayout(StartPage());
    FTree = new QTreeWidget(StartPage());
    FTree->setObjectName(QStringLiteral("TreeView1"));
    FTree->setHeaderHidden(true);
    first->addWidget(FTree, 1);
    FAttributesAsFields = new QCheckBox(QStringLiteral("Attributes are fields"), StartPage());
    FAttributesAsFields->setObjectName(QStringLiteral("cbAttributesAsFields"));
    FExpandNodeAsFields = new QCheckBox(QStringLiteral("Expand nodes as fields"), StartPage());
    FExpandNodeAsFields->setObjectName(QStringLiteral("cbExpandNodeAsFields"));
    first->addWidget(FAttributesAsFields);
    first->addWidget(FExpandNodeAsFields);

    QWidget* second = AddPage(QStringLiteral("TabSheet3"));
    auto* secondLayout = new QVBoxLayout(second);
    auto* label = new QLabel(QStringLiteral("This screen lets you select each column and set the data format."), second);
    label->setObjectName(QStringLiteral("Label9"));
    label->setWordWrap(true);
    secondLayout->addWidget(label);
    FList = new QTableWidget(0, 3, second);
    FList->setObjectName(QStringLiteral("eList2"));
    FList->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("DataType"), QStringLiteral("Size")});
    FList->setColumnWidth(xlcName, 121);
    FList->setColumnWidth(xlcType, 216);
    FList->setColumnWidth(xlcSize, 100);
    FList->verticalHeader()->hide();
    FList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FList->verticalHeader()->setDefaultSectionSize(24);
    FList->setShowGrid(true);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click into a type or size cell edits it at once.
    FList->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    FList->setItemDelegate(new TXmlFieldDelegate(FList));
    secondLayout->addWidget(FList, 1);
    FAdvanced = new QPushButton(QStringLiteral("Advanced settings"), second);
    FAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    secondLayout->addWidget(FAdvanced, 0, Qt::AlignLeft);
    connect(FAdvanced, &QPushButton::clicked, this, GuardedSlot([this] { ShowAdvanced(); }));

    InfoLabel()->setText(QStringLiteral(" Choose the the first recod node"));
}

const QStringList& TXmlImportWizardForm::TypeNames()
{
    static const QStringList names{QStringLiteral("String"), QStringLiteral("Integer"), QStringLiteral("Float"),
                                   QStringLiteral("Date"),   QStringLiteral("Bool"),    QStringLiteral("Time"),
                                   QStringLiteral("Currency")};
    return names;
}

int TXmlImportWizardForm::SizeOfText(const QString& text, int previous)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    return ok && size >= 0 && size <= 65535 ? size : previous;
}

void TXmlImportWizardForm::LoadXmlFile(const QString& fileName)
{
    FTree->clear();
    FDocument.LoadFromFile(fileName);
    for (const TXmlDomNode* node = FDocument.Document()->FirstChild(); node; node = node->NextSibling())
        AddNodeItems(node, nullptr);
}

void TXmlImportWizardForm::AddNodeItems(const TXmlDomNode* node, QTreeWidgetItem* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
    item->setText(0, node->NodeName());
    for (const TXmlDomNode* child = node->FirstChild(); child; child = child->NextSibling())
        AddNodeItems(child, item);
}

const QTreeWidgetItem* TXmlImportWizardForm::SelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = FTree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

QString TXmlImportWizardForm::RecordNodePath() const
{
    QString path;
    for (const QTreeWidgetItem* item = SelectedItem(); item; item = item->parent())
        path.prepend(u'/' + item->text(0));
    return path;
}

QString TXmlImportWizardForm::RootPath() const
{
    QString path;
    const QTreeWidgetItem* item = SelectedItem();
    for (item = item ? item->parent() : nullptr; item; item = item->parent())
        path.prepend(u'/' + item->text(0));
    return path;
}

bool TXmlImportWizardForm::AttributesAsFields() const
{
    return FAttributesAsFields->isChecked();
}

bool TXmlImportWizardForm::ExpandNodeAsFields() const
{
    return FExpandNodeAsFields->isChecked();
}

void TXmlImportWizardForm::AfterPageChange(int fromPage, int toPage, bool forward)
{
    TWizardForm::AfterPageChange(fromPage, toPage, forward);
    if (toPage != 2)
        return;
    FList->setRowCount(0);
    if (const TXmlDomNode* record = FindNodeByPath(FDocument.Document(), RecordNodePath()))
        FillFieldList(record);
}

void TXmlImportWizardForm::FillFieldList(const TXmlDomNode* node)
{
    for (const TXmlDomNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->IsTextElement())
            AddFieldRow(child->NodeName());
        else if (FExpandNodeAsFields->isChecked())
            FillFieldList(child);
    }
    if (FAttributesAsFields->isChecked())
        for (const TXmlDomNode* a = node->FirstAttribute(); a; a = a->NextSibling())
            AddFieldRow(a->NodeName());
}

void TXmlImportWizardForm::AddFieldRow(const QString& name)
{
    const int row = FList->rowCount();
    FList->insertRow(row);
    auto* nameItem = new QTableWidgetItem(CellText(name));
    nameItem->setData(Qt::UserRole, name);
    nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    auto* typeItem = new QTableWidgetItem(TypeNames().front());
    typeItem->setData(Qt::UserRole, 0);
    auto* sizeItem = new QTableWidgetItem(QStringLiteral("50"));
    sizeItem->setData(Qt::UserRole, 50);
    FList->setItem(row, xlcName, nameItem);
    FList->setItem(row, xlcType, typeItem);
    FList->setItem(row, xlcSize, sizeItem);
}

std::vector<TXmlFieldRow> TXmlImportWizardForm::FieldRows() const
{
    std::vector<TXmlFieldRow> rows;
    for (int row = 0; row < FList->rowCount(); ++row)
        rows.push_back({FList->item(row, xlcName)->data(Qt::UserRole).toString(),
                        FList->item(row, xlcType)->data(Qt::UserRole).toInt(),
                        FList->item(row, xlcSize)->data(Qt::UserRole).toInt()});
    return rows;
}

void TXmlImportWizardForm::Finish()
{
    // Leaving the cell hands an open editor's value in first.
    FList->setCurrentIndex(QModelIndex());
    TWizardForm::Finish();
}

void TXmlImportWizardForm::ShowAdvanced()
{
    TXmlImportWizardAdvancedForm form(this);
    form.SetSettings(FSettings);
    if (RunModal(form) == QDialog::Accepted)
        FSettings = form.Settings(FSettings);
}
