// The recent-file list: order, limit, captions, the ini section, and files
// that are gone.

#include "designer/window/RecentFiles.h"
#include "engine/base/FileUtils.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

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

// An ini left with thousands of entries (by another program, or by hand) is
// read only as far as the menu shows: start-up does not read the file once
// per entry.
TEST(RecentFiles, ThousandsOfEntriesReadOnlyTheShownOnes)
{
    QTemporaryDir dir;
    const QStringList p = MakeFiles(dir, 4);
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "[Settings]\r\nGridX=8\r\n[RecentFiles]\r\n";
        for (int i = 0; i < 5000; ++i)
            text += "File" + QByteArray::number(i) + '=' + QFile::encodeName(p[i % 4]) + "\r\n";
        f.write(text);
    }
    // Every read of the ini opens it: the opens are counted.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes watched too: alike events in a row would be merged into one.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(ini).constData(), IN_OPEN | IN_CLOSE), 0);

    TvxRecentFiles list;
    list.LoadFromIni(ini);
    EXPECT_EQ(list.Files(), QStringList({p[0], p[1], p[2], p[3]}));

    int opens = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got = 0;
    while ((got = ::read(watch, buffer, sizeof buffer)) > 0)
        for (char* at = buffer; at < buffer + got; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            opens += (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) != 0;
    ::close(watch);
    // The key list once, then the four entries shown.
    EXPECT_GE(opens, 1);
    EXPECT_LE(opens, list.MaxItems() + 2);
}
