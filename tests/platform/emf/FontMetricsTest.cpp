// Text is measured from the real font files: the common Windows faces map to
// their metric-compatible Liberation fonts.

#include "platform/emf/FontMetrics.h"

#include <gtest/gtest.h>

namespace {
TLogFont Font(const QString& face, int height, int weight = FW_NORMAL, int width = 0)
{
    TLogFont f;
    f.FaceName = face;
    f.Height = height;
    f.Weight = weight;
    f.Width = width;
    return f;
}
} // namespace

TEST(FontMetrics, CommonFacesMapToMetricCompatibleFonts)
{
    EXPECT_EQ(TFontMetrics::For(Font(QStringLiteral("Arial"), -13))->Face().FamilyName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(TFontMetrics::For(Font(QStringLiteral("Times New Roman"), -13))->Face().FamilyName(),
              QStringLiteral("Liberation Serif"));
    EXPECT_EQ(TFontMetrics::For(Font(QStringLiteral("Courier New"), -13))->Face().FamilyName(),
              QStringLiteral("Liberation Mono"));
    EXPECT_EQ(TFontMetrics::For(Font(QStringLiteral("MS Sans Serif"), -11))->Face().FamilyName(),
              QStringLiteral("Liberation Sans"));
}

TEST(FontMetrics, HeightsAndWidthsFollowTheLogicalFont)
{
    const auto arial = TFontMetrics::For(Font(QStringLiteral("Arial"), -13));
    const TTextMetric& tm = arial->Metric();
    EXPECT_EQ(tm.tmAscent, 12);   // 1854 / 2048 of 13 pixels
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmHeight, 15);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    // A positive height is the cell height.
    EXPECT_EQ(TFontMetrics::For(Font(QStringLiteral("Arial"), 15))->Metric().tmHeight, 15);
    // Courier advances are all equal.
    const auto mono = TFontMetrics::For(Font(QStringLiteral("Courier New"), -20));
    EXPECT_EQ(mono->TextWidth(u"iiii"), mono->TextWidth(u"WWWW"));
    // Bold is wider; a width halves the advances.
    const auto bold = TFontMetrics::For(Font(QStringLiteral("Arial"), -13, FW_BOLD));
    EXPECT_GT(bold->TextWidth(u"Report total"), arial->TextWidth(u"Report total"));
    const auto narrow = TFontMetrics::For(Font(QStringLiteral("Arial"), -13, FW_NORMAL, 3));
    EXPECT_EQ(narrow->Metric().tmAveCharWidth, 3);
    EXPECT_NEAR(narrow->TextWidth(u"Report total") * 2, arial->TextWidth(u"Report total"), 3);
}

TEST(FontMetrics, AdvancesAddUpToTheTextWidth)
{
    const auto m = TFontMetrics::For(Font(QStringLiteral("Arial"), -13));
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 ÄÖÜ € ✓ 中");
    std::vector<int> dx(size_t(text.size()));
    const int sum = m->Advances(text, dx.data());
    int total = 0;
    for (int v : dx) {
        EXPECT_GE(v, 0);
        total += v;
    }
    EXPECT_EQ(sum, total);
    EXPECT_EQ(sum, m->TextWidth(text));
    // The running positions are rounded, not each advance: a long run of one
    // letter stays within a pixel of its exact width.
    const QString run(200, QChar(u'i'));
    EXPECT_NEAR(m->TextWidth(run), 200 * m->CharAdvance(u'i'), 1.0);
    // A character the face lacks is measured in the face that draws it.
    EXPECT_GT(m->CharAdvance(U'中'), 5.0);
}
