// The recent-file list: order, limit, captions, the ini section, and files
// that are gone.

#include "designer/window/RecentFiles.h"
#include "engine/base/FileUtils.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList MakeFiles(const QTemporaryDir& dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << dir.filePath(QStringLiteral("r%1.lm").arg(i));
        QFile f(paths.back());
        f.open(QIODevice::WriteOnly);
    }
    return paths;
}

} // namespace

TEST(RecentFiles, NewestFirstUpToTheLimit)
{
    QTemporaryDir dir;
    const QStringList p = MakeFiles(dir, 5);
    TvxRecentFiles list;
    for (const QString& path : p.mid(0, 4))
        list.AddFile(path);
    EXPECT_EQ(list.Files(), QStringList({p[3], p[2], p[1], p[0]}));
    list.AddFile(p[1]);   // already there: moves to the front
    EXPECT_EQ(list.Files(), QStringList({p[1], p[3], p[2], p[0]}));
    list.AddFile(p[4]);   // a fifth pushes out the oldest
    EXPECT_EQ(list.Files(), QStringList({p[4], p[1], p[3], p[2]}));
    list.SetMaxItems(2);
    EXPECT_EQ(list.Files(), QStringList({p[4], p[1]}));
}

TEST(RecentFiles, MenuItemsCarryTheirPaths)
{
    EXPECT_EQ(RecentFileCaption(0, QStringLiteral("/a/b.lm")), QStringLiteral("&1 /a/b.lm"));
    EXPECT_EQ(RecentFileCaption(8, QStringLiteral("x")), QStringLiteral("&9 x"));
    EXPECT_EQ(RecentFileCaption(9, QStringLiteral("x")), QStringLiteral("&J x"));
    EXPECT_EQ(RecentFileCaption(1, QStringLiteral("/R&D/a b.lm")), QStringLiteral("&2 /R&&D/a b.lm"));

    QTemporaryDir dir;
    const QStringList p = MakeFiles(dir, 2);
    QMenu menu;
    menu.addAction(QStringLiteral("Exit"));
    TvxRecentFiles list;
    QString clicked;
    list.OnMenuClick = [&](QAction* item) { clicked = TvxRecentFiles::PathOf(item); };
    list.AddFile(p[0]);
    list.AddFile(p[1]);
    list.BuildMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 4);   // Exit, separator, two files
    EXPECT_TRUE(menu.actions()[1]->isSeparator());
    EXPECT_EQ(menu.actions()[2]->text(), RecentFileCaption(0, p[1]));
    menu.actions()[3]->trigger();
    EXPECT_EQ(clicked, p[0]);
    // Rebuilt: the old items go, no second separator.
    list.AddFile(p[0]);
    list.BuildMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(TvxRecentFiles::PathOf(menu.actions()[2]), p[0]);
}

TEST(RecentFiles, IniSectionAndVanishedFiles)
{
    QTemporaryDir dir;
    const QStringList p = MakeFiles(dir, 3);
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    TvxRecentFiles list;
    for (const QString& path : p)
        list.AddFile(path);
    list.SaveToIni(ini);
    EXPECT_EQ(IniReadString(ini, QStringLiteral("RecentFiles"), QStringLiteral("File0"), QString()), p[2]);
    EXPECT_EQ(IniReadString(ini, QStringLiteral("RecentFiles"), QStringLiteral("File2"), QString()), p[0]);
    QFile::remove(p[1]);
    TvxRecentFiles again;
    again.LoadFromIni(ini);
    EXPECT_EQ(again.Files(), QStringList({p[2], p[0]}));
    // Saving erases the section first.
    again.SaveToIni(ini);
    EXPECT_EQ(IniReadString(ini, QStringLiteral("RecentFiles"), QStringLiteral("File2"), QStringLiteral("gone")),
              QStringLiteral("gone"));
}
