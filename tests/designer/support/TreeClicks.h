#pragma once
// Real clicks on tree items and tabs for the designer's window tests.

#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace lm::test {

// Makes the item visible and clicks it (a double click when asked).
inline void ClickTreeItem(QTreeWidget* tree, QTreeWidgetItem* item, bool doubleClick = false)
{
    tree->scrollToItem(item);
    const QPoint pos = tree->visualItemRect(item).center();
    // A double click is a click followed by the second press: the view
    // acts on it only when both presses hit the same item.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pos);
    if (doubleClick)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, pos);
}

// The first item, depth first, with that text; nullptr when none.
inline QTreeWidgetItem* FindTreeItem(QTreeWidget* tree, const QString& text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// The texts of the top-level items.
inline QStringList TreeRoots(const QTreeWidget* tree)
{
    QStringList roots;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        roots << tree->topLevelItem(i)->text(0);
    return roots;
}

// The texts of an item's children.
inline QStringList ChildTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

inline void ClickTab(QTabWidget* tabs, QWidget* page)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
}

} // namespace lm::test
