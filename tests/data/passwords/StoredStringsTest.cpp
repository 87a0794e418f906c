/*
 * Checks the stored-string coding at two levels: a keyed byte transform that keeps the length, and
 * a text layer that maps characters through the current ANSI code page and wraps the bytes in
 * Base64. The tests cover empty input, round trips across many lengths, fixed vectors read from a
 * TSV file, the error for input that is not Base64, and the key held as a global setting.
 * CodePageScope and the key reset at the end of KeyIsASetting put the shared global state back, so
 * no test leaks it into the next.
 */
#include "data/passwords/StoredStrings.h"

#include "platform/core/Exceptions.h"
#include "platform/values/CodePage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {
// One vector row: plain bytes decoded from hex column 0 and the expected Base64 text from column
// 2.
struct Vector
{
    QByteArray plain;
    QString coded;
};

// Skips comment lines, the header row, blank lines and any row that does not have exactly three
// tab-separated columns. A missing file yields an empty list, which WindowsVectors rejects.
std::vector<Vector> LoadVectors()
{
    std::vector<Vector> out;
    QFile file(QStringLiteral(LM_PASSWORDS_TEST_DIR "/stored-strings.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith('#') || line.startsWith("plain_hex") || line.trimmed().isEmpty())
            continue;
        const QList<QByteArray> cols = line.trimmed().split('\t');
        if (cols.size() == 3)
            out.push_back({QByteArray::fromHex(cols[0]), QString::fromLatin1(cols[2])});
    }
    return out;
}

// Sets the global code page for one scope and restores the previous one on exit, even when an
// assertion returns early.
class CodePageScope
{
public:
    explicit CodePageScope(int cp) : FSaved(CurrentCodePage()) { SetCurrentCodePage(cp); }
    ~CodePageScope() { SetCurrentCodePage(FSaved); }

private:
    int FSaved;
};
} // namespace

TEST(StoredStrings, EmptyStaysEmpty)
{
    EXPECT_EQ(EncodeStoredString(QString()), QString());
    EXPECT_EQ(DecodeStoredString(QString()), QString());
}

TEST(StoredStrings, RoundTripsEveryLengthAcrossBlocks)
{
    // Lengths around the block size and its multiples, with every byte value.
    for (int length = 1; length <= 300; ++length) {
        QByteArray plain(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            plain[i] = char((i * 37 + length) & 0xFF);
        const QByteArray coded = EncodeStoredBytes(plain, "KWBX");
        // The coded bytes have the same length as the plain ones, with no header or padding, and
        // must differ from them.
        ASSERT_EQ(coded.size(), plain.size());
        ASSERT_NE(coded, plain);
        ASSERT_EQ(DecodeStoredBytes(coded, "KWBX"), plain) << "length " << length;
    }
}

TEST(StoredStrings, RoundTripsNonAsciiTextOfEveryLengthInBothCodePages)
{
    // Letters each code page holds beyond ASCII, cycled to every length.
    const QString letters1250 = QStringLiteral("\u010c\u0159\u00e1\u017e\u0165\u00fc\u0142\u0150 x");
    const QString letters1252 = QStringLiteral("\u00e9\u00fc\u00df\u20ac\u00f1\u00c5\u0153\u00bf y");
    for (int cp : {1250, 1252}) {
        CodePageScope scope(cp);
        const QString& letters = cp == 1250 ? letters1250 : letters1252;
        // Every letter can be encoded in that page, so a round trip cannot lose characters.
        ASSERT_TRUE(std::all_of(letters.begin(), letters.end(), [](QChar c) { return IsAnsiEncodable(c); }));
        for (int length = 1; length <= 300; ++length) {
            QString text;
            for (int i = 0; i < length; ++i)
                text += letters[(i + length) % letters.size()];
            const QString coded = EncodeStoredString(text);
            // One character becomes one code-page byte, so the decoded Base64 is as long as the
            // text.
            ASSERT_EQ(QByteArray::fromBase64(coded.toLatin1()).size(), length) << cp;
            ASSERT_EQ(DecodeStoredString(coded), text) << cp << " length " << length;
        }
    }
}

TEST(StoredStrings, ReadsTextsCodedOnWindowsThroughTheCodePage)
{
    for (int cp : {1250, 1252}) {
        CodePageScope scope(cp);
        EXPECT_EQ(DecodeStoredString(QStringLiteral("jWs2OymKitew")), QStringLiteral("masterkey"));
        // 0xFC is u with diaeresis in both code pages.
        EXPECT_EQ(DecodeStoredString(QStringLiteral("rfYpIymK")), QStringLiteral("M\u00fcller"));
        EXPECT_EQ(EncodeStoredString(QStringLiteral("M\u00fcller")), QStringLiteral("rfYpIymK"));
    }
}

TEST(StoredStrings, CodedTextIsStandardBase64)
{
    const QString coded = EncodeStoredString(QStringLiteral("masterkey"));
    // Nine bytes make exactly twelve Base64 characters, with no padding.
    EXPECT_EQ(coded.size(), 12);
    for (QChar c : coded)
        EXPECT_TRUE(c.isLetterOrNumber() || c == u'+' || c == u'/' || c == u'=') << int(c.unicode());
}

TEST(StoredStrings, NotBase64RaisesTheConversionError)
{
    // The bad inputs are a length that is not a multiple of four, a character outside Base64 and a
    // non-ASCII character; each must raise the conversion error with this exact message.
    for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("ab$d"), QStringLiteral("\u00e9bcd")}) {
        try {
            DecodeStoredString(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Input is not an valid MIME Base 64 Format."));
        }
    }
}

TEST(StoredStrings, KeyIsASetting)
{
    const QString coded = EncodeStoredString(QStringLiteral("secret"));
    // The key is global state. The last check shows that setting it back reproduces the first
    // coding.
    SetStoredStringKey(QStringLiteral("OTHER"));
    const QString other = EncodeStoredString(QStringLiteral("secret"));
    EXPECT_NE(other, coded);
    EXPECT_EQ(DecodeStoredString(other), QStringLiteral("secret"));
    SetStoredStringKey(QStringLiteral("KWBX"));
    EXPECT_EQ(StoredStringKey(), QStringLiteral("KWBX"));
    EXPECT_EQ(EncodeStoredString(QStringLiteral("secret")), coded);
}

// Texts as stored report files carry them: short texts, a text
// shorter than one block and one a byte longer than a block.
TEST(StoredStrings, WindowsVectors)
{
    const std::vector<Vector> vectors = LoadVectors();
    // An empty list means the vector file was missing or held no usable rows.
    ASSERT_FALSE(vectors.empty());
    for (const Vector& v : vectors) {
        EXPECT_EQ(QString::fromLatin1(EncodeStoredBytes(v.plain, "KWBX").toBase64()), v.coded)
            << v.plain.toHex().toStdString();
        EXPECT_EQ(DecodeStoredBytes(QByteArray::fromBase64(v.coded.toLatin1()), "KWBX"), v.plain);
    }
}
