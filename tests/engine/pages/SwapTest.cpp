// The swap file keeps a window of pages in memory and each page image once
// on disk, in the order pages first left the window.

#include "engine/pages/Printer.h"
#include "engine/pages/SwapFile.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <malloc.h>

namespace {

void Draw(TvxPrinter& p, int n)
{
    p.Canvas()->TextOut(100, 100, QStringLiteral("Page %1").arg(n));
    for (int i = 0; i < n * 5; ++i)
        p.Canvas()->Rectangle(10 + i, 200, 50 + i * 3, 260);
}

std::vector<int> WindowIndices(TvxPrinter& p)
{
    std::vector<int> out;
    for (TvxPage* page : p.PageList()->Window())
        for (int i = 0; i < p.PageCount(); ++i)
            if (p.Pages(i) == page)
                out.push_back(i);
    return out;
}

} // namespace

TEST(SwapFile, AWindowOfTwoWithFivePages)
{
    QTemporaryDir dir;
    TvxPrinter p(nullptr);
    p.SetSwapPages(2);
    p.SetSwapPath(dir.path());
    p.BeginDoc();
    const QString swapName = p.PageList()->SwapFileName();
    ASSERT_FALSE(swapName.isEmpty());
    EXPECT_EQ(QFileInfo(swapName).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(swapName).fileName().startsWith(QStringLiteral("vxP")));
    Draw(p, 1);
    for (int n = 2; n <= 5; ++n) {
        p.NewPage();
        Draw(p, n);
    }
    p.EndDoc();

    // Pages 1 to 3 left the window in that order and were written there.
    qint64 expected = 0;
    for (int i = 0; i < 3; ++i) {
        const TvxPage* page = p.Pages(i);
        EXPECT_TRUE(page->Swapped()) << i;
        EXPECT_FALSE(page->InMemory()) << i;
        EXPECT_EQ(page->SwapOffset(), expected) << i;
        expected += page->SwapSize();
    }
    TvxSwapFile* swap = p.PageList()->SwapFile();
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->Size(), expected);
    EXPECT_EQ(WindowIndices(p), (std::vector<int>{3, 4}));
    EXPECT_FALSE(p.Pages(3)->Swapped());

    // The file holds each page's metafile bytes as they are.
    const qint64 off1 = p.Pages(1)->SwapOffset(), size1 = p.Pages(1)->SwapSize();
    const QByteArray stored = swap->Read(off1, size1);
    EXPECT_EQ(stored, p.Pages(1)->GetMetafile()->Data());
    EXPECT_EQ(stored.left(4), QByteArray("\x01\x00\x00\x00", 4));

    // Reading page 2 back (above) pushed out page 4, written now; reading
    // pages 1 and 3 pushes out 5 and then 2, which is not written again.
    EXPECT_EQ(WindowIndices(p), (std::vector<int>{4, 1}));
    EXPECT_TRUE(p.Pages(3)->Swapped());
    const qint64 afterFour = swap->Size();
    EXPECT_EQ(afterFour, expected + p.Pages(3)->SwapSize());
    p.Pages(0)->GetMetafile();
    const qint64 afterFive = swap->Size();
    EXPECT_EQ(afterFive, afterFour + p.Pages(4)->SwapSize());
    p.Pages(2)->GetMetafile();
    EXPECT_EQ(swap->Size(), afterFive);
    EXPECT_EQ(WindowIndices(p), (std::vector<int>{0, 2}));
    EXPECT_FALSE(p.Pages(1)->InMemory());

    // Every page reads back complete.
    for (int i = 0; i < 5; ++i) {
        TMetafile* mf = p.Pages(i)->GetMetafile();
        EXPECT_FALSE(mf->Empty()) << i;
        EXPECT_EQ(mf->Width(), 4961) << i;
    }

    // Clearing the pages deletes the file (and opens a new one).
    p.Reset();
    EXPECT_FALSE(QFile::exists(swapName));
    const QString next = p.PageList()->SwapFileName();
    EXPECT_NE(next, swapName);
    p.SetSwapPages(0);
    p.Reset();
    EXPECT_FALSE(QFile::exists(next));
    EXPECT_TRUE(p.PageList()->SwapFileName().isEmpty());
}

TEST(SwapFile, SwapPathWithOrWithoutTrailingSeparatorNamesOneFolder)
{
    QTemporaryDir dir;
    const QStringList paths{dir.path(), dir.path() + QStringLiteral("/"), dir.path() + QStringLiteral("\\")};
    for (const QString& path : paths) {
        TvxPrinter p(nullptr);
        p.SetSwapPages(1);
        p.SetSwapPath(path);
        p.BeginDoc();
        EXPECT_EQ(QFileInfo(p.PageList()->SwapFileName()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath())
            << path.toStdString();
        p.EndDoc();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());   // all deleted with their stores
}

TEST(SwapFile, RaisedDuringADocumentSwapsToANewFile)
{
    QTemporaryDir dir;
    TvxPrinter p(nullptr);
    p.SetSwapPath(dir.path());
    p.BeginDoc();
    EXPECT_TRUE(p.PageList()->SwapFileName().isEmpty());
    for (int n = 1; n < 4; ++n) {
        Draw(p, n);
        p.NewPage();
    }
    p.SetSwapPages(1);   // as a report script may do
    EXPECT_FALSE(p.PageList()->SwapFileName().isEmpty());
    EXPECT_TRUE(p.Pages(0)->Swapped());
    EXPECT_TRUE(p.Pages(2)->Swapped());
    EXPECT_TRUE(p.Pages(3)->InMemory());   // still being drawn
    p.EndDoc();
    EXPECT_FALSE(p.Pages(0)->GetMetafile()->Empty());
}

TEST(SwapFile, PagesWithOpenCanvasesStayInMemory)
{
    TvxPrinter p(nullptr);
    p.SetSwapPages(1);
    p.BeginDoc();
    p.NewSidePage();
    p.NewSidePage();
    for (int i = 0; i < 3; ++i) {
        p.SetCanvasIndex(i);
        Draw(p, i + 1);
        EXPECT_TRUE(p.Pages(i)->InMemory());
        EXPECT_FALSE(p.Pages(i)->Swapped());
    }
    p.NewPage();
    // The closed side pages go; the new page stays.
    EXPECT_TRUE(p.Pages(0)->Swapped());
    EXPECT_TRUE(p.Pages(2)->Swapped());
    EXPECT_TRUE(p.Pages(3)->InMemory());
    p.EndDoc();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(p.Pages(i)->GetMetafile()->Empty());
}

TEST(SwapFile, TheFileHasNoNameOnceOpen)
{
    // Nothing of it can be left in the folder or be read by anyone else,
    // whatever ends the process: the store uses it through its handle only.
    QTemporaryDir dir;
    TvxPrinter p(nullptr);
    p.SetSwapPages(1);
    p.SetSwapPath(dir.path());
    p.BeginDoc();
    EXPECT_FALSE(QFile::exists(p.PageList()->SwapFileName()));
    for (int n = 1; n <= 3; ++n) {
        Draw(p, n);
        p.NewPage();
    }
    EXPECT_TRUE(p.Pages(0)->Swapped());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    p.EndDoc();
    EXPECT_FALSE(p.Pages(0)->GetMetafile()->Empty());
    EXPECT_TRUE(p.Pages(0)->InMemory());
}

TEST(SwapFile, AnUnusableFolderFailsClearly)
{
    TvxPrinter p(nullptr);
    p.SetSwapPages(1);
    p.SetSwapPath(QStringLiteral("/nonexistent/folder/for/pages"));
    try {
        p.BeginDoc();
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create the page swap file in"))) << e.what();
    }
    EXPECT_FALSE(p.Printing());
}


// Without a swap window every page stays in memory, but only the pages used
// last as recorded: a long document must not hold every image in full.
TEST(PagePacking, OnlyTheRecentPagesKeepTheirFullImage)
{
    const int count = 200;
    TvxPrinter p(nullptr);
    p.BeginDoc();
    std::vector<QByteArray> recorded(count);
    for (int n = 1; n <= count; ++n) {
        if (n > 1) {
            p.NewPage();
            recorded[size_t(n - 2)] = p.Pages(n - 2)->Metafile()->Data();   // just finished
        }
        Draw(p, n % 20 + 2);   // ten rectangles at least: the smallest page packs like the others
    }
    p.EndDoc();
    recorded[count - 1] = p.Pages(count - 1)->Metafile()->Data();

    qint64 full = 0;
    int whole = 0;
    for (int i = 0; i < count; ++i) {
        full += recorded[size_t(i)].size();
        const TMetafile* image = p.Pages(i)->Metafile();
        whole += image && !image->Empty();
        if (p.Pages(i)->Packed())
            EXPECT_LT(p.Pages(i)->MemorySize() * 3, recorded[size_t(i)].size()) << i;
    }
    EXPECT_LE(whole, 16);
    EXPECT_LT(p.PageList()->MemorySize() * 2, full);
    EXPECT_TRUE(p.PageList()->SwapFileName().isEmpty());   // nothing went to disk

    // Every page reads back as it was recorded, in any order, also after the
    // report raised SwapPages and the images went to the swap file.
    for (int i : {0, 150, 1, 199, 0, 77})
        EXPECT_EQ(p.Pages(i)->GetMetafile()->Data(), recorded[size_t(i)]) << i;
    p.SetSwapPages(3);
    for (int i = count - 1; i >= 0; --i)
        ASSERT_EQ(p.Pages(i)->GetMetafile()->Data(), recorded[size_t(i)]) << i;
    EXPECT_GT(p.PageList()->SwapFile()->Size(), 0);
    p.SetSwapPages(0);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(p.Pages(i)->GetMetafile()->Data(), recorded[size_t(i)]) << i;
}

// A long document keeps little per page once the page has left the window:
// where its image is, not an empty metafile object, so a batch run of
// 100,000 pages stays small.
TEST(SwapFile, PagesOutOfTheWindowKeepNoMetafileObject)
{
    const int window = 8, count = 3000;
    TvxPrinter p(nullptr);
    p.SetSwapPages(window);
    p.BeginDoc();
    Draw(p, 1);
    p.NewPage();
    const size_t before = mallinfo2().uordblks;
    for (int n = 2; n <= count; ++n) {
        Draw(p, 2);
        p.NewPage();
    }
    const size_t after = mallinfo2().uordblks;
    p.EndDoc();

    int withObject = 0;
    for (int i = 0; i < p.PageCount(); ++i)
        withObject += p.Pages(i)->Metafile() != nullptr;
    EXPECT_LE(withObject, window + 1);
    // The page object, its slot in the list, the allocator's overhead.
    EXPECT_LT(double(after - before) / (count - 1), 128.0);

    // The pages still read back whole, with their size.
    for (int i : {0, 1, 1500, count - 1}) {
        TMetafile* image = p.Pages(i)->GetMetafile();
        EXPECT_FALSE(image->Empty()) << i;
        EXPECT_EQ(image->Width(), p.MMToPixH(2100)) << i;
        EXPECT_EQ(image->Height(), p.MMToPixV(2970)) << i;
    }
}
