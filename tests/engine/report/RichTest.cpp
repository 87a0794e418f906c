// Rich-text objects through recorded pages (254 dpi: positions in 0.1 mm):
// formatted text as text records, flowing over pages, the band's height,
// and the data variant with broken and plain texts.

#include "tests/engine/report/ReportTestSupport.h"

#include "engine/objects/Rich.h"
#include "engine/report/Band.h"
#include "platform/classes/Strings.h"

#include <gtest/gtest.h>

namespace {

QString RtfText(const QString& body)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Arial;}}\\f0\\fs20 ")
           + body + QStringLiteral("\\par}");
}

QString RichObject(const QString& name, const QString& props, const QString& rtf,
                   const QString& className = QStringLiteral("TvxrRich"))
{
    QString lines = QStringLiteral("\n        Lines.Strings = (\n          '")
                    + QString(rtf).replace(u'\'', QStringLiteral("''")) + QStringLiteral("')");
    return ObjectText(className, name, props + lines);
}

QString Paragraphs(int n)
{
    QString body;
    for (int i = 1; i <= n; ++i)
        body += QStringLiteral("Para %1\\par ").arg(i);
    body.chop(5);
    return body;
}


} // namespace

TEST(RichTest, FormattedTextIsRecordedAsTextInItsFonts)
{
    TReportRig rig;
    rig.SetPage(PageText(BandText(
        "Band", "      MMHeight = 500",
        RichObject("R", "        MMLeft = 100\n        MMTop = 50\n        MMWidth = 1500\n        MMHeight = 300",
                   RtfText("Plain {\\b Bold} {\\i Italic}")))));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(rig.Presenter().Boxes.empty());
    const TDrawnText* plain = pages[0].Find("Plain ");
    const TDrawnText* bold = pages[0].Find("Bold");
    const TDrawnText* italic = pages[0].Find("Italic");
    ASSERT_NE(plain, nullptr) << pages[0].TextList().join('|').toStdString();
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(italic, nullptr);
    EXPECT_EQ(plain->X, 200);
    EXPECT_EQ(plain->FontName, "Arial");
    EXPECT_EQ(plain->FontHeight, -35);   // 10 points at 254 dpi
    EXPECT_EQ(bold->FontWeight, 700);
    EXPECT_FALSE(bold->Italic);
    EXPECT_TRUE(italic->Italic);
    // One line: every run on the same baseline, left to right.
    EXPECT_EQ(bold->Y, plain->Y);
    EXPECT_GT(bold->X, plain->X);
    EXPECT_GT(italic->X, bold->X);
    EXPECT_GT(plain->Y, 150);
    EXPECT_LT(plain->Y, 150 + 40);
}

TEST(RichTest, WithoutAutoSizeBandTheTextBelowTheObjectIsCut)
{
    TReportRig rig;
    rig.SetPage(PageText(BandText(
        "Band", "      MMHeight = 500",
        RichObject("R", "        MMWidth = 1500\n        MMHeight = 130", RtfText(Paragraphs(10))))));
    rig.Run();
    const QStringList printed = rig.Pages()[0].TextList("Para");
    // 10 points at 254 dpi are about 40 pixels a line: three whole lines.
    EXPECT_EQ(printed, (QStringList{"Para 1", "Para 2", "Para 3"}));
    auto* rich = ObjectCast<TvxrRich>(rig.Report()->PageForm()->FindComponent("R"));
    EXPECT_EQ(rich->WorkLines()->Count(), 0);
}

TEST(RichTest, AutoSizeBandContinuesAfterTheLastWholeLineAndSizesTheBand)
{
    TReportRig rig;
    rig.SetPage(PageText(
        BandText("Body", "      Top = 0\n      MMHeight = 100",
                 RichObject("R", "        MMTop = 40\n        MMWidth = 1500\n        AutoSizeBand = True",
                            RtfText(Paragraphs(150))))
        + BandText("Next", "      Top = 50\n      MMHeight = 100",
                   ObjectText("TvxrLabel", "N", "        Caption = 'Next'"))));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_GE(pages.size(), 3u);
    QStringList all;
    for (const TInspectedPage& page : pages)
        all << page.TextList("Para");
    QStringList expected;
    for (int i = 1; i <= 150; ++i)
        expected << QStringLiteral("Para %1").arg(i);
    EXPECT_EQ(all, expected) << "every paragraph once, in order";
    // Continuation pages start at MMTop below the page top.
    const TDrawnText* secondFirst = pages[1].Texts.empty() ? nullptr : &pages[1].Texts.front();
    ASSERT_NE(secondFirst, nullptr);
    EXPECT_GT(secondFirst->Y, 100 + 40);
    EXPECT_LT(secondFirst->Y, 100 + 40 + 40);
    // The next band follows the last line.
    const TInspectedPage& last = pages.back();
    ASSERT_NE(last.Find("Next"), nullptr);
    const int lastBaseline = last.Find("Para 150")->Y;
    EXPECT_GT(last.Find("Next")->Y, lastBaseline);
    EXPECT_LT(last.Find("Next")->Y, lastBaseline + 40);
}

TEST(RichTest, ALineTallerThanThePageStillPrintsOnePerPage)
{
    TReportRig rig;
    // 800 points: one line is taller than the page body.
    rig.SetPage(PageText(BandText(
        "Body", "      MMHeight = 100",
        RichObject("R", "        MMWidth = 2500\n        AutoSizeBand = True",
                   RtfText("\\fs1600 A\\par B\\par C")))));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pages[size_t(i)].Texts.size(), 1u) << i;
        EXPECT_EQ(pages[size_t(i)].Texts[0].Text, QString(QChar(u'A' + i)));
    }
}

TEST(RichTest, DataRichTakesRtfPlainAndBrokenTextsFromTheField)
{
    QString deep = QStringLiteral("{\\rtf1 ");
    for (int i = 0; i < 1000; ++i)
        deep += u'{';
    TReportRig rig;
    rig.AddDataset("Data", {"Doc"},
                   {{Variant(RtfText("From {\\b field}"))},
                    {Variant(QStringLiteral("plain text"))},
                    {Variant(deep + QStringLiteral("broken"))},
                    {Variant(QStringLiteral("{\\rtf1 {\\pict\\pngblip 89504e47zz}after"))}});
    rig.SetPage(PageText(BandText(
        "Rows", "      MMHeight = 100\n      BandType = btLoop\n      Dataset = 'Data'",
        RichObject("R", "        MMWidth = 2500\n        MMHeight = 100\n        DataField = 'Doc'\n"
                        "        Dataset = 'Data'",
                   QString(), "TvxrDBRich"))));
    rig.Run();
    const QStringList texts = rig.Pages()[0].TextList();
    ASSERT_GE(texts.size(), 5) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], "From ");
    EXPECT_EQ(texts[1], "field");
    EXPECT_EQ(texts[2], "plain text");
    // Broken RTF prints as plain text (wrapped, cut at the object's bottom).
    EXPECT_TRUE(texts[3].startsWith("{\\rtf1")) << texts[3].toStdString();
    EXPECT_TRUE(texts[4].startsWith("{{{{"));
    EXPECT_EQ(texts.last(), "after");
}

TEST(RichTest, FieldErrorsArePrinted)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Doc"}, {{Variant(QStringLiteral("x"))}});
    rig.SetPage(PageText(BandText(
        "Rows", "      MMHeight = 100\n      BandType = btLoop\n      Dataset = 'Data'",
        RichObject("R", "        MMWidth = 2500\n        MMHeight = 100\n        DataField = 'Nothing'\n"
                        "        Dataset = 'Data'",
                   QString(), "TvxrDBRich"))));
    rig.Run();
    EXPECT_EQ(rig.Pages()[0].TextList(), QStringList{"Field 'Nothing' not found"});
}
