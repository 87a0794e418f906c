/*
 * Keeps a newest-first list of paths in FFiles and, once BuildMenu has run, one menu action per
 * path in FItems at the same index. AddFile, DeleteItem and TrimToMax change both lists together
 * so their indices stay matched. The list is read from and written to an ini section, and a click
 * on an item goes through DoMenuClick to OnMenuClick.
 */
#include "designer/window/RecentFiles.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/FileUtils.h"
#include "platform/ini/PrivateProfile.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace {
const QString kSection = QStringLiteral("RecentFiles");
}

QString RecentFileCaption(int index, const QString& path)
{
    // Index 0 gives '1' and index 8 gives '9'; index 9 is the first to take the letter branch.
    // Example: index 2 with path a&b gives "&3 a&&b".
    const QChar c = index <= 8 ? QChar(u'1' + index) : QChar(char16_t(65 + index));
    return QStringLiteral("&") + c + QLatin1Char(' ') + QString(path).replace(u'&', QLatin1String("&&"));
}

TvxRecentFiles::TvxRecentFiles(QObject* owner) : QObject(owner) {}

TvxRecentFiles::~TvxRecentFiles()
{
    FreeItems();
    delete FSeparator;
}

void TvxRecentFiles::SetMaxItems(int value)
{
    FMaxItems = value;
    TrimToMax();
}

QAction* TvxRecentFiles::MenuItem(int index) const
{
    return index >= 0 && size_t(index) < FItems.size() ? FItems[size_t(index)].data() : nullptr;
}

QString TvxRecentFiles::PathOf(const QAction* item)
{
    return item ? item->data().toString() : QString();
}

void TvxRecentFiles::LoadFromIni(const QString& iniFile)
{
    // The old items are freed first because the list is about to be replaced, so they would no
    // longer match FFiles.
    FreeItems();
    const QStringList keys = ReadProfileKeys(iniFile, kSection);
    FFiles.clear();
    // Only the entries the menu shows are read: each read goes through the
    // whole file, and an ini may hold thousands of them.
    const qsizetype count = std::min<qsizetype>(keys.size(), std::max(FMaxItems, 0));
    for (int i = 0; i < count; ++i)
        FFiles << IniReadString(iniFile, kSection, QStringLiteral("File%1").arg(i), keys[i]);
    // The loop walks backwards so that removeAt does not shift entries that have not been checked
    // yet.
    for (qsizetype i = FFiles.size() - 1; i >= 0; --i)
        if (!QFileInfo::exists(FFiles[i]))
            FFiles.removeAt(i);
    TrimToMax();
}

void TvxRecentFiles::SaveToIni(const QString& iniFile) const
{
    // The section is cleared first so that keys left over from a longer earlier list do not
    // remain.
    DeleteProfileSection(iniFile, kSection);
    for (int i = 0; i < FFiles.size(); ++i)
        IniWriteString(iniFile, kSection, QStringLiteral("File%1").arg(i), FFiles[i]);
}

void TvxRecentFiles::AddFile(const QString& path)
{
    const qsizetype at = FFiles.indexOf(path);
    if (at >= 0)
        DeleteItem(int(at));
    FFiles.prepend(path);
    // A null placeholder keeps FItems parallel to FFiles until the next BuildMenu. Example with
    // MaxItems 4 and [a,b,c,d]: adding e gives [e,a,b,c,d], and TrimToMax then drops d with its
    // item.
    if (!FItems.empty())
        FItems.insert(FItems.begin(), QPointer<QAction>());
    TrimToMax();
}

void TvxRecentFiles::DeleteItem(int index)
{
    if (index < 0 || index >= FFiles.size())
        return;
    if (size_t(index) < FItems.size()) {
        delete FItems[size_t(index)];
        FItems.erase(FItems.begin() + index);
    }
    FFiles.removeAt(index);
}

void TvxRecentFiles::TrimToMax()
{
    // The emptiness test ends the loop when FMaxItems is negative.
    while (FFiles.size() > FMaxItems && !FFiles.isEmpty())
        DeleteItem(int(FFiles.size()) - 1);
}

void TvxRecentFiles::FreeItems()
{
    // A QPointer is null once its action was deleted elsewhere, so deleting it here does nothing
    // in that case.
    for (QPointer<QAction>& item : FItems)
        delete item;
    FItems.clear();
}

void TvxRecentFiles::BuildMenu(QMenu* parent)
{
    FreeItems();
    if (FFiles.isEmpty())
        return;
    // The separator is added only once, and only when the menu already has entries to set the list
    // apart from.
    if (!FSeparator && !parent->actions().isEmpty())
        FSeparator = parent->addSeparator();
    for (int i = 0; i < FFiles.size(); ++i) {
        QAction* item = parent->addAction(RecentFileCaption(i, FFiles[i]));
        item->setData(FFiles[i]);
        connect(item, &QAction::triggered, this, GuardedSlot([this, item] { DoMenuClick(item); }));
        FItems.emplace_back(item);
    }
    parent->setSeparatorsCollapsible(true);
}

void TvxRecentFiles::DoMenuClick(QAction* sender)
{
    // A click is ignored when no handler is set.
    if (OnMenuClick)
        OnMenuClick(sender);
}
