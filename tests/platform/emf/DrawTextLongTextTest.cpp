// Word-wrapped text of any length: the lines clipped away are not drawn (nor
// recorded), and the lines that are drawn break where they always did.

#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"

#include <QStringList>

#include <map>
#include <gtest/gtest.h>

namespace {

// A recording canvas that also notes every text run reaching it.
class TNotingCanvas : public TMetafileCanvas
{
public:
    using TMetafileCanvas::TMetafileCanvas;
    struct TRun
    {
        int Y;
        QString Text;
        int X = 0;
    };
    std::vector<TRun> Runs;

protected:
    void DevExtTextOut(const TPoint& p, uint32_t options, const TRect* rect, QStringView text, const int* dx) override
    {
        Runs.push_back({p.y(), text.toString(), p.x()});
        TMetafileCanvas::DevExtTextOut(p, options, rect, text, dx);
    }
};

struct TDrawn
{
    std::vector<TNotingCanvas::TRun> Runs;
    qsizetype Bytes = 0;
    int Height = 0;
    int TabWidth = 0;   // the tab stop distance of the font drawn with
};

TDrawn Draw(const QString& text, TRect rect, uint32_t format)
{
    TMetafile mf;
    mf.SetWidth(600);
    mf.SetHeight(400);
    TDrawn out;
    {
        TNotingCanvas canvas(&mf, 96, 96);
        canvas.Font()->SetName(QStringLiteral("Arial"));
        canvas.Font()->SetSize(10);
        canvas.Brush()->SetStyle(bsClear);
        out.TabWidth = 8 * canvas.GetTextMetrics().tmAveCharWidth;
        out.Height = canvas.DrawText(text, rect, format);
        canvas.Finish();
        out.Runs = canvas.Runs;
    }
    out.Bytes = mf.Data().size();
    return out;
}

QString Words(int count)
{
    static const QStringList words = {QStringLiteral("lorem"), QStringLiteral("ipsum"), QStringLiteral("dolor"),
                                      QStringLiteral("sit"), QStringLiteral("amet")};
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << words[i % words.size()];
    return out.join(u' ');
}

} // namespace

TEST(DrawTextLongText, LinesClippedAwayAreNotRecorded)
{
    const QString text = Words(200000);   // about 1.2 million characters
    const TRect box(10, 10, 300, 110);
    const uint32_t wrap = DT_WORDBREAK | DT_EXPANDTABS;

    const TDrawn clipped = Draw(text, box, wrap);
    ASSERT_FALSE(clipped.Runs.empty());
    EXPECT_LE(clipped.Runs.size(), 8u);   // the lines the box shows
    int below = 0;
    for (const auto& run : clipped.Runs)
        below += run.Y >= box.Bottom;
    EXPECT_EQ(below, 0);
    EXPECT_LT(clipped.Bytes, 16 * 1024);

    // The height still counts every line, and the lines drawn are the first
    // ones of the whole layout.
    const TDrawn calc = Draw(text, box, wrap | DT_CALCRECT);
    EXPECT_GT(calc.Height, 100 * box.Height());
    EXPECT_EQ(calc.Height, clipped.Height);
    const TDrawn all = Draw(Words(600), box, wrap | DT_NOCLIP);
    ASSERT_GT(all.Runs.size(), clipped.Runs.size());
    for (size_t i = 0; i < clipped.Runs.size(); ++i)
        EXPECT_EQ(clipped.Runs[i].Text, all.Runs[i].Text) << i;
}

TEST(DrawTextLongText, LinesBreakAtBlanksAndLineEnds)
{
    const TRect box(0, 0, 120, 4000);
    const uint32_t wrap = DT_WORDBREAK | DT_NOCLIP;
    // Every wrapped line fits the box and the blanks at a break go.
    const QString text = Words(80);
    const TDrawn d = Draw(text, box, wrap);
    QStringList lines;
    for (const auto& run : d.Runs) {
        EXPECT_FALSE(run.Text.startsWith(u' ')) << run.Text.toStdString();
        lines << run.Text;
    }
    EXPECT_GT(lines.size(), 5);
    EXPECT_EQ(lines.join(u' '), text);

    // Paragraphs end at CR LF, CR or LF; a paragraph's own leading blanks stay.
    const TDrawn paras = Draw(QStringLiteral("one\r\ntwo\rthree\n  four"), box, wrap);
    std::vector<QString> texts;
    for (const auto& run : paras.Runs)
        texts.push_back(run.Text);
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                           QStringLiteral("  four")}));

    // One word wider than the box stays whole; in edit-control mode it is cut.
    const QString word(60, u'w');
    EXPECT_EQ(Draw(word, box, wrap).Runs.size(), 1u);
    const TDrawn cut = Draw(word, box, wrap | DT_EDITCONTROL);
    ASSERT_GT(cut.Runs.size(), 1u);
    QString joined;
    for (const auto& run : cut.Runs)
        joined += run.Text;
    EXPECT_EQ(joined, word);
}

TEST(DrawTextLongText, WrappedLinesWithTabsAndPrefixes)
{
    // Prefixes are taken out before the lines are laid out: the text with
    // them draws exactly what the same text without them draws unprefixed.
    QString plain, prefixed;
    for (int i = 0; i < 40; ++i) {
        const QString cell = QStringLiteral("R&D %1\tcost & %2\t").arg(i).arg(i * 7);
        plain += cell;
        prefixed += QString(cell).replace(u'&', QStringLiteral("&&"));
        if (i % 9 == 8) {
            plain += QStringLiteral("\r\n");
            prefixed += QStringLiteral("\r\n");
        }
    }
    prefixed.insert(0, u'&');
    const TRect box(10, 0, 330, 4000);
    for (const uint32_t align : {uint32_t(DT_LEFT), uint32_t(DT_RIGHT), uint32_t(DT_CENTER)}) {
        const uint32_t wrap = DT_WORDBREAK | DT_EXPANDTABS | align;
        const TDrawn a = Draw(prefixed, box, wrap);
        const TDrawn b = Draw(plain, box, wrap | DT_NOPREFIX);
        ASSERT_EQ(a.Runs.size(), b.Runs.size()) << align;
        ASSERT_GT(a.Runs.size(), 40u);
        for (size_t i = 0; i < a.Runs.size(); ++i) {
            EXPECT_EQ(a.Runs[i].Text, b.Runs[i].Text) << align << " " << i;
            EXPECT_EQ(a.Runs[i].X, b.Runs[i].X) << align << " " << i;
            EXPECT_EQ(a.Runs[i].Y, b.Runs[i].Y) << align << " " << i;
            EXPECT_FALSE(a.Runs[i].Text.contains(u'\t'));
        }
        EXPECT_EQ(a.Height, b.Height);
    }

    // Left aligned, a run after a tab on its line starts at a tab stop; the
    // lines are wrapped to the box.
    const TDrawn left = Draw(plain, box, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    ASSERT_GT(left.TabWidth, 0);
    std::map<int, std::vector<int>> lines;
    for (const auto& run : left.Runs)
        lines[run.Y].push_back(run.X);
    ASSERT_GT(lines.size(), 8u);
    for (const auto& [y, xs] : lines) {
        EXPECT_EQ(xs.front(), box.Left) << y;
        for (size_t k = 1; k < xs.size(); ++k) {
            EXPECT_GT(xs[k], xs[k - 1]) << y;
            EXPECT_EQ((xs[k] - box.Left) % left.TabWidth, 0) << y << " " << k;
            EXPECT_LT(xs[k], box.Right) << y << " " << k;
        }
    }
}
