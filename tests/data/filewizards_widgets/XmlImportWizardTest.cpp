// The XML import wizard: the document's tree, the record element's fields
// by the two check boxes, cell edits of type and size, the advanced
// settings.

#include "data/filewizards_widgets/XmlImportWizard.h"
#include "tests/data/filewizards_widgets/WizardFiles.h"
#include "tests/support/ScriptedWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>

namespace xml_import_wizard {

using namespace lm::test;

// Holds a comment, two records, attributes only on the first, a nested element, an empty element
// and a text-only element, so each kind of tree node and field rule has something to show.
const QByteArray OrdersXml = "<?xml version=\"1.0\"?>\n"
                             "<orders>\n"
                             "  <!-- two orders -->\n"
                             "  <order id=\"1\" kind=\"a\">\n"
                             "    <name>Ann</name>\n"
                             "    <address><city>Rome</city></address>\n"
                             "    <empty/>\n"
                             "  </order>\n"
                             "  <order id=\"2\"><name>Bob</name></order>\n"
                             "</orders>\n";

class XmlImportWizard : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    TXmlImportWizardForm Wizard;

    // Each test starts on page 1 with this file loaded and the window exposed, so clicks land on
    // real geometry.
    void SetUp() override
    {
        Wizard.LoadXmlFile(WriteWizardFile(Dir, QStringLiteral("orders.xml"), OrdersXml));
        Wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Wizard));
    }
    // Walks the path one name at a time from the top level, matching column 0 exactly and taking
    // the first match. It expands everything first so the item has a visible rect, then clicks its
    // centre.
    void ClickTreeItem(const QStringList& path)
    {
        QTreeWidget* tree = Wizard.Tree();
        tree->expandAll();
        QTreeWidgetItem* item = nullptr;
        for (const QString& name : path) {
            // At the first step there is no parent item yet, so the top-level items are searched.
            const int count = item ? item->childCount() : tree->topLevelItemCount();
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < count && !found; ++i) {
                QTreeWidgetItem* c = item ? item->child(i) : tree->topLevelItem(i);
                if (c->text(0) == name)
                    found = c;
            }
            ASSERT_NE(found, nullptr) << name.toStdString();
            item = found;
        }
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    // Formats each field row as "name type size", with the type shown through TypeNames indexed by
    // DataType, e.g. "name String 50".
    QStringList Rows() const
    {
        QStringList rows;
        for (const TXmlFieldRow& r : Wizard.FieldRows())
            rows << QStringLiteral("%1 %2 %3").arg(r.Name, TXmlImportWizardForm::TypeNames()[r.DataType]).arg(r.Size);
        return rows;
    }
    // Clicks the centre of one cell, which is enough to open its editor when that column is
    // editable.
    void ClickCell(int row, int column)
    {
        QTableWidget* list = Wizard.FieldList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, column)).center());
    }
};

TEST_F(XmlImportWizard, TheTreeShowsEveryNodeAndTheChosenItemGivesThePaths)
{
    EXPECT_EQ(Wizard.windowTitle(), QStringLiteral("Xml import wizard (step 1 of 2)"));
    EXPECT_EQ(Wizard.InfoLabel()->text(), QStringLiteral(" Choose the the first recod node"));
    QTreeWidget* tree = Wizard.Tree();
    // The XML declaration shows as its own top-level item "xml", ahead of the root element.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("xml"));
    QTreeWidgetItem* orders = tree->topLevelItem(1);
    EXPECT_EQ(orders->text(0), QStringLiteral("orders"));
    ASSERT_EQ(orders->childCount(), 3);
    EXPECT_EQ(orders->child(0)->text(0), QStringLiteral("#comment"));
    // orders → first order → name → its text node, so text nodes appear as "#text" leaves.
    EXPECT_EQ(orders->child(1)->child(0)->child(0)->text(0), QStringLiteral("#text"));

    // Nothing is chosen before the first click.
    EXPECT_EQ(Wizard.RecordNodePath(), QString());
    ClickTreeItem({QStringLiteral("orders"), QStringLiteral("order")});
    EXPECT_EQ(Wizard.RecordNodePath(), QStringLiteral("/orders/order"));
    // The root path is the record path without its last element.
    EXPECT_EQ(Wizard.RootPath(), QStringLiteral("/orders"));
    QTest::mouseClick(Wizard.NextButton(), Qt::LeftButton);
    EXPECT_EQ(Wizard.windowTitle(), QStringLiteral("Xml import wizard (step 2 of 2)"));
    EXPECT_EQ(Wizard.NextButton()->text(), QStringLiteral("&Finish"));
    EXPECT_EQ(Wizard.InfoLabel()->text(), QStringLiteral(" Choose the the first recod node"));
    QTableWidget* list = Wizard.FieldList();
    // The field list's column widths and row height are fixed values checked as laid out.
    EXPECT_EQ(list->columnWidth(0), 121);
    EXPECT_EQ(list->columnWidth(1), 216);
    EXPECT_EQ(list->columnWidth(2), 100);
    EXPECT_EQ(list->rowHeight(0), 24);
    SaveWizardScreenshot(Wizard, QStringLiteral("xml-wizard-fields"));
}

// Each case sets both check boxes on page 1, goes to page 2 to read the fields and comes back.
// Because the boxes keep their state between cases, a box is clicked only when it differs from the
// case.
TEST_F(XmlImportWizard, TheCheckBoxesDecideWhichNodesAreFields)
{
    struct Case
    {
        bool Attributes;
        bool Expand;
        QStringList Fields;
    };
    // Without expanding, only the record's child elements are fields and address is left out.
    // Expanding puts its inner city in address's place, and attributes come after all elements in
    // document order.
    const Case cases[] = {
        {false, false, {QStringLiteral("name"), QStringLiteral("empty")}},
        {true, false, {QStringLiteral("name"), QStringLiteral("empty"), QStringLiteral("id"), QStringLiteral("kind")}},
        {false, true, {QStringLiteral("name"), QStringLiteral("city"), QStringLiteral("empty")}},
        {true, true,
         {QStringLiteral("name"), QStringLiteral("city"), QStringLiteral("empty"), QStringLiteral("id"),
          QStringLiteral("kind")}},
    };
    ClickTreeItem({QStringLiteral("orders"), QStringLiteral("order")});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Attributes << c.Expand);
        auto* attributes = ChildNamed<QCheckBox>(&Wizard, "cbAttributesAsFields");
        auto* expand = ChildNamed<QCheckBox>(&Wizard, "cbExpandNodeAsFields");
        // The click goes near the left edge at mid-height, on the box itself rather than the
        // label.
        if (attributes->isChecked() != c.Attributes)
            QTest::mouseClick(attributes, Qt::LeftButton, {}, QPoint(8, attributes->height() / 2));
        if (expand->isChecked() != c.Expand)
            QTest::mouseClick(expand, Qt::LeftButton, {}, QPoint(8, expand->height() / 2));
        QTest::mouseClick(Wizard.NextButton(), Qt::LeftButton);
        QStringList names;
        for (const TXmlFieldRow& r : Wizard.FieldRows())
            names << r.Name;
        EXPECT_EQ(names, c.Fields);
        QTest::mouseClick(Wizard.PreviousButton(), Qt::LeftButton);
    }
}

// Every field starts as String 50. Sizes are typed into the size column; text that is not a
// number, too large or negative leaves the previous size, while 12 and 0 are taken.
TEST_F(XmlImportWizard, CellEditsSetTypeAndSizeAndAWrongSizeKeepsTheOldOne)
{
    ClickTreeItem({QStringLiteral("orders"), QStringLiteral("order")});
    QTest::mouseClick(Wizard.NextButton(), Qt::LeftButton);
    ASSERT_EQ(Rows(), (QStringList{QStringLiteral("name String 50"), QStringLiteral("empty String 50")}));
    QTableWidget* list = Wizard.FieldList();

    // The name is not edited.
    ClickCell(0, 0);
    // Column 0 opens no editor.
    EXPECT_EQ(OpenCellEditor<QLineEdit>(list), nullptr);

    const struct
    {
        const char* Typed;
        int Size;
    } sizes[] = {{"12a", 50}, {"70000", 50}, {"-1", 50}, {"12", 12}, {"0", 0}};
    for (const auto& s : sizes) {
        ClickCell(1, 2);
        auto* edit = OpenCellEditor<QLineEdit>(list);
        ASSERT_NE(edit, nullptr);
        // The editor opens with its whole text selected, so the typed keys replace the old size
        // instead of adding to it.
        EXPECT_EQ(edit->selectedText(), edit->text());
        QTest::keyClicks(edit, QString::fromLatin1(s.Typed));
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();   // the delegate commits queued
        EXPECT_EQ(Wizard.FieldRows()[1].Size, s.Size) << s.Typed;
        // Clicking the read-only name cell moves away from row 1, so the next round opens a fresh
        // editor.
        ClickCell(0, 0);
    }

    ClickCell(0, 1);
    auto* combo = OpenCellEditor<QComboBox>(list);
    ASSERT_NE(combo, nullptr);
    // The type editor offers seven types; two steps down from String reach Float.
    EXPECT_EQ(combo->count(), 7);
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Rows()[0], QStringLiteral("name Float 50"));

    // Finishing hands an open editor's text in.
    ClickCell(0, 2);
    auto* edit = OpenCellEditor<QLineEdit>(list);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("30"));
    // The editor is still open with "30" replacing 50 when Finish is clicked. The result shows
    // that text was committed, together with the 0 set earlier for "empty".
    QTest::mouseClick(Wizard.NextButton(), Qt::LeftButton);
    EXPECT_EQ(Wizard.result(), QDialog::Accepted);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("name Float 30"), QStringLiteral("empty String 0")}));
}

// Each separator edit hands on only its first character; an edit that is left untouched leaves the
// setting null.
TEST_F(XmlImportWizard, AdvancedSettingsTakeTheFirstCharacterOfEachSeparator)
{
    ClickTreeItem({QStringLiteral("orders"), QStringLiteral("order")});
    QTest::mouseClick(Wizard.NextButton(), Qt::LeftButton);
    TScriptedModalRunner runner;
    // Queued to act on the next advanced form shown modally: it fills three edits and confirms
    // with OK.
    runner.Expect<TXmlImportWizardAdvancedForm>([](TXmlImportWizardAdvancedForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Advanced settings"));
        QTest::keyClicks(ChildNamed<QLineEdit>(&form, "eThousandSep"), QStringLiteral("'"));
        QTest::keyClicks(ChildNamed<QLineEdit>(&form, "eDateFormat"), QStringLiteral("yyyy-mm-dd"));
        QTest::keyClicks(ChildNamed<QLineEdit>(&form, "eTrue"), QStringLiteral("yes"));
        QTest::mouseClick(ChildNamed<QPushButton>(&form, "btnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(Wizard.AdvancedButton(), Qt::LeftButton);
    EXPECT_EQ(Wizard.Settings().ThousandSeparator, u'\'');
    // The decimal-separator edit was not touched, so no character is set.
    EXPECT_TRUE(Wizard.Settings().DecimalSeparator.isNull());
    EXPECT_EQ(Wizard.Settings().DateFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(Wizard.Settings().BoolTrue, QStringLiteral("yes"));

    // Cancel keeps what was there; the edits show it as one character.
    runner.Expect<TXmlImportWizardAdvancedForm>([](TXmlImportWizardAdvancedForm& form) {
        EXPECT_EQ(ChildNamed<QLineEdit>(&form, "eThousandSep")->text(), QStringLiteral("'"));
        ChildNamed<QLineEdit>(&form, "eThousandSep")->clear();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    QTest::mouseClick(Wizard.AdvancedButton(), Qt::LeftButton);
    EXPECT_EQ(Wizard.Settings().ThousandSeparator, u'\'');
}

} // namespace xml_import_wizard
