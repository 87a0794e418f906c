#include "engine/pages/PageSettings.h"

#include <gtest/gtest.h>

TEST(PageSettings, NamedPapers)
{
    struct Row
    {
        TPaperSize Size;
        int Width, Height;
        const char* Name;
    } rows[] = {
        {psA4, 2100, 2970, "A4"},
        {psA5, 1480, 2100, "A5"},
        {psA3, 2970, 4200, "A3"},
        {psFanfold210x12in, 2100, 3048, "Fanfold 210 x 12\""},
        {psLetter, 2159, 2794, "Letter 8.5 x 11 in"},
        {psLegal, 2159, 3556, "Legal 8.5 x 14 in"},
        {psCustom, 1000, 1000, "Custom size"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PaperSizes(r.Size).Width, r.Width);
        EXPECT_EQ(PaperSizes(r.Size).Height, r.Height);
        EXPECT_EQ(PaperNames(r.Size), QString::fromUtf8(r.Name));
    }
}

TEST(PageSettings, SizesOrientationAndStorage)
{
    TvxPageSettings s;
    EXPECT_EQ(s.PageSize(), psA4);
    EXPECT_EQ(s.PageWidth(), 2100);
    EXPECT_EQ(s.PageHeight(), 2970);
    EXPECT_EQ(s.Orientation(), poPortrait);
    EXPECT_EQ(s.Margins()->Left(), 0);

    const PropInfo* width = TvxPageSettings::StaticClassInfo().FindProperty(QStringLiteral("PageWidth"));
    ASSERT_TRUE(width);
    s.SetPageSize(psLetter);
    EXPECT_EQ(s.PageWidth(), 2159);
    EXPECT_EQ(s.PageHeight(), 2794);
    EXPECT_FALSE(width->IsStored(s));
    s.SetPageSize(psCustom);   // keeps the letter size until set
    EXPECT_EQ(s.PageWidth(), 2159);
    EXPECT_EQ(s.PageHeight(), 2794);
    EXPECT_TRUE(width->IsStored(s));

    s.SetOrientation(poLandscape);
    s.Margins()->SetLeft(100);
    s.Margins()->SetRight(150);
    s.Margins()->SetTop(50);
    EXPECT_EQ(s.GetWidth(), 2794);
    EXPECT_EQ(s.GetHeight(), 2159);
    EXPECT_EQ(s.PrintableWidth(), 2794 - 250);
    EXPECT_EQ(s.PrintableHeight(), 2159 - 50);
}

TEST(PageSettings, ChangesAreReportedOnlyWhenValuesChange)
{
    TvxPageSettings s;
    int changes = 0;
    s.OnChange = [&](TObject*) { ++changes; };
    s.SetPageWidth(2100);            // same value
    s.Margins()->SetTop(0);          // same value
    EXPECT_EQ(changes, 0);
    s.Margins()->SetTop(100);        // margins report through the settings
    s.SetOrientation(poLandscape);
    s.SetPageSize(psA5);
    EXPECT_EQ(changes, 3);

    TvxPageSettings other;
    other.SetPageSize(psLegal);
    other.Margins()->SetBottom(77);
    s.Assign(&other);                // assigning is silent
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(s.PageSize(), psLegal);
    EXPECT_EQ(s.Orientation(), poPortrait);
    EXPECT_EQ(s.Margins()->Bottom(), 77);
    EXPECT_EQ(s.Margins()->Top(), 0);
}
