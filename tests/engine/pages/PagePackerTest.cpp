// Page images packed for a long preview's memory: small for pages of text,
// and back byte for byte whatever the image holds.

#include "engine/pages/PagePacker.h"
#include "engine/pages/Printer.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A page of a sales listing: a title, 50 rows of six columns, a footer.
void DrawSalesPage(TvxPrinter& p, int page)
{
    TCanvas& c = *p.Canvas();
    c.Font()->SetName(QStringLiteral("Liberation Sans"));
    c.Font()->SetSize(14);
    c.TextOut(p.MMToPixH(100), p.MMToPixV(100), QStringLiteral("Sales by region"));
    c.Font()->SetSize(10);
    static const char* const names[] = {"Acme", "Cedar", "Falcon", "Harbor", "Keystone", "Pioneer", "Summit"};
    static const char* const kinds[] = {"Trading Ltd", "Logistics GmbH", "Foods Inc", "Motors & Sons"};
    const int columns[] = {100, 300, 1000, 1260, 1500, 1700};
    for (int row = 0; row < 50; ++row) {
        const int n = page * 50 + row;
        const QString cells[] = {QString::number(n),
                                 QStringLiteral("%1 %2 #%3").arg(QLatin1String(names[n * 7 % 7]), QLatin1String(kinds[n % 4])).arg(n * 37 % 5000, 4, 10, QLatin1Char('0')),
                                 QStringLiteral("Northeast"),
                                 QStringLiteral("%1.%2.2023").arg(n % 28 + 1, 2, 10, QLatin1Char('0')).arg(n % 12 + 1, 2, 10, QLatin1Char('0')),
                                 QString::number(n * 13 % 500 + 1),
                                 QString::number(n * 7919 % 10000000 / 100.0, 'f', 2)};
        const int y = p.MMToPixV(200 + 50 * row);
        for (int col = 0; col < 6; ++col)
            c.TextOut(p.MMToPixH(columns[col]), y, cells[col]);
    }
    c.TextOut(p.MMToPixH(1700), p.MMToPixV(2800), QStringLiteral("Page %1 of 30").arg(page));
}

// A text record as a canvas writes one: the characters after the head, then
// the advances; options and advances per character as given.
QByteArray TextRecord(const QString& text, const std::vector<uint32_t>& advances, uint32_t options = 0)
{
    const int chars = int(text.size());
    const int advancesAt = 76 + (chars * 2 + 3) / 4 * 4;
    QByteArray r(advancesAt + 4 * int(advances.size()), '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    TEmfWriter::Put32(p, EMR_EXTTEXTOUTW);
    TEmfWriter::Put32(p + 4, uint32_t(r.size()));
    TEmfWriter::PutRect(p + 8, 10, 20, 300, 40);
    TEmfWriter::Put32(p + 24, 1);
    TEmfWriter::PutFloat(p + 28, 1.0f);
    TEmfWriter::PutFloat(p + 32, 1.0f);
    TEmfWriter::Put32(p + 36, 10);
    TEmfWriter::Put32(p + 40, 20);
    TEmfWriter::Put32(p + 44, uint32_t(chars));
    TEmfWriter::Put32(p + 48, 76);
    TEmfWriter::Put32(p + 52, options);
    TEmfWriter::Put32(p + 72, uint32_t(advancesAt));
    for (int i = 0; i < chars; ++i)
        TEmfWriter::Put16(p + 76 + 2 * i, text[i].unicode());
    for (size_t i = 0; i < advances.size(); ++i)
        TEmfWriter::Put32(p + advancesAt + 4 * i, advances[i]);
    return r;
}

QByteArray Record(uint32_t type, const QByteArray& body)
{
    QByteArray r(8, '\0');
    TEmfWriter::Put32(reinterpret_cast<uint8_t*>(r.data()), type);
    TEmfWriter::Put32(reinterpret_cast<uint8_t*>(r.data()) + 4, uint32_t(8 + body.size()));
    return r + body;
}

} // namespace

// A long preview keeps its pages packed: a page of text rows must take a
// twelfth of its image or less, and read back as it was recorded.
TEST(PagePacking, APageOfTextRowsTakesATwelfthOfItsImage)
{
    const int count = 30;
    TvxPrinter p(nullptr);
    p.SetFixedReferenceDpi(600, 600);
    p.BeginDoc();
    std::vector<QByteArray> recorded;
    for (int n = 1; n <= count; ++n) {
        if (n > 1) {
            p.NewPage();
            recorded.push_back(p.Pages(n - 2)->Metafile()->Data());
        }
        DrawSalesPage(p, n);
    }
    p.EndDoc();
    recorded.push_back(p.Pages(count - 1)->Metafile()->Data());

    int packed = 0;
    for (int i = 0; i < count; ++i)
        if (p.Pages(i)->Packed()) {
            ++packed;
            EXPECT_LT(p.Pages(i)->MemorySize() * 12, recorded[size_t(i)].size()) << i;
        }
    EXPECT_EQ(packed, count - TvxPages::UnpackedPages);
    for (int i : {0, 29, 3, 0, 13})
        EXPECT_EQ(p.Pages(i)->GetMetafile()->Data(), recorded[size_t(i)]) << i;
}

// Text records the split takes apart, records it keeps whole, and bytes that
// are no records at all: every image comes back byte for byte.
TEST(PagePacker, EveryImageComesBackAsItWas)
{
    const QByteArray header = Record(EMR_HEADER, QByteArray(100, 'h'));
    const QByteArray eof = Record(EMR_EOF, QByteArray(12, '\0'));
    QByteArray nonZeroPadding = TextRecord(QStringLiteral("odd"), {7, 7, 8});
    nonZeroPadding[76 + 6] = 'x';
    QByteArray sizePastTheEnd = TextRecord(QStringLiteral("cut"), {7, 7, 8});
    sizePastTheEnd[5] = char(0x10);   // a size far beyond the image
    const struct
    {
        const char* Name;
        QByteArray Image;
    } cases[] = {
        {"empty", QByteArray()},
        {"a header alone", header + eof},
        {"even and odd lengths", header + TextRecord(QStringLiteral("Acme"), {7, 7, 8, 7}) +
                                     TextRecord(QStringLiteral("Total"), {8, 7, 4, 7, 3}) + eof},
        {"no characters", header + TextRecord(QString(), {}) + eof},
        {"characters beyond Latin-1", TextRecord(QStringLiteral("Čevapčiči €"), {7, 7, 7, 7, 7, 7, 7, 7, 3, 2, 9})},
        {"advances of 255 and more", TextRecord(QStringLiteral("Wide"), {254, 255, 70000, 0xFFFFFFFF})},
        {"two advances for each character", TextRecord(QStringLiteral("dy"), {7, 0, 8, 0}, 0x2000)},
        {"padding that is not zero", header + nonZeroPadding + eof},
        {"a record running past the end", header + sizePastTheEnd},
        {"bytes after the last record", header + TextRecord(QStringLiteral("x"), {5}) + QByteArray("tail", 3)},
        {"no records at all", QByteArray(37, 'z')},
    };
    TPagePacker packer;
    for (const auto& c : cases) {
        const QByteArray packed = packer.Pack(c.Image);
        ASSERT_FALSE(packed.isEmpty()) << c.Name;
        EXPECT_EQ(packer.Unpack(packed), c.Image) << c.Name;
    }
}

// A split cut short or changed reads back as an error, never past its ends.
TEST(PagePacker, ASplitItDidNotMakeIsAnError)
{
    const QByteArray image = Record(EMR_HEADER, QByteArray(20, 'h')) +
                             TextRecord(QStringLiteral("Acme"), {7, 300, 8, 7}) + Record(EMR_EOF, QByteArray(12, '\0'));
    QByteArray split;
    TPagePacker::Split(image, split);
    ASSERT_EQ(TPagePacker::Join(split, image.size()), image);
    for (qsizetype cut = 0; cut < split.size(); ++cut)
        EXPECT_THROW(TPagePacker::Join(split.left(cut), image.size()), EOutOfMemory) << cut;
    QByteArray wrongKind = split;
    wrongKind[20 + 1] = 7;   // the text record's kind
    EXPECT_THROW(TPagePacker::Join(wrongKind, image.size()), EOutOfMemory);
    EXPECT_THROW(TPagePacker::Join(split, image.size() + 4), EOutOfMemory);
    EXPECT_THROW(TPagePacker::Join(split, image.size() - 4), EOutOfMemory);
}
