// The page store: documents, pages, canvases, rules, reference resolution,
// fonts, backgrounds and special objects.

#include "engine/pages/EMFParser.h"
#include "engine/pages/Printer.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/PainterCanvas.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/QtPrinters.h"

#include <QPainter>
#include <gtest/gtest.h>

using lm::test::MessageOf;

namespace {

std::shared_ptr<TTestPrinterSystem> OnePrinter(int dpi = 600)
{
    auto sys = std::make_shared<TTestPrinterSystem>();
    TTestPrinterSystem::TPrinter p;
    p.Name = QStringLiteral("Office Laser");
    p.DpiX = p.DpiY = dpi;
    p.Papers = {{9, QStringLiteral("A4"), 2100, 2970}, {1, QStringLiteral("Letter"), 2159, 2794}};
    sys->AddPrinter(p);
    TTestPrinterSystem::TPrinter q;
    q.Name = QStringLiteral("Label Printer");
    q.DpiX = q.DpiY = 203;
    sys->AddPrinter(q);
    return sys;
}

QImage Render(TvxPrinter& printer, int page)
{
    TMetafile* mf = printer.Pages(page)->GetMetafile();
    // On white paper, as every output starts: the page's records leave the
    // paper unpainted.
    QImage img(mf->Width(), mf->Height(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TPainterCanvas c(&p, printer.ReferenceDpiX(), printer.ReferenceDpiY());
    TEMFParser parser(&c);
    parser.LoadFromMetafile(*mf);
    parser.Play();
    return img;
}

class TLoggedObject : public TSpecialPageObject
{
public:
    TLoggedObject(std::vector<int>* log, int id) : FLog(log), FId(id) {}
    ~TLoggedObject() override { FLog->push_back(FId); }
    void RenderTo(TObject*) override {}

private:
    std::vector<int>* FLog;
    int FId;
};

} // namespace

// Pages are laid out in one resolution whatever the device: the screen's
// (96 offscreen) and each printer's (600, 203) leave it alone.
TEST(Printer, ReferenceResolutionIsTheSameWithAnyPrinterOrNone)
{
    TvxPrinter screen(nullptr);
    EXPECT_FALSE(screen.PrintersInstalled());
    EXPECT_EQ(screen.ReferenceDpiX(), 600);
    EXPECT_EQ(screen.ReferenceDpiY(), 600);
    EXPECT_EQ(screen.GetPrinterName(), QStringLiteral("No printers installed"));
    screen.BeginDoc();
    EXPECT_EQ(screen.Pages(0)->Metafile()->Width(), 4961);    // round(2100 / 254 * 600)
    EXPECT_EQ(screen.Pages(0)->Metafile()->Height(), 7016);
    screen.EndDoc();

    TvxPrinter printer(nullptr);
    printer.SetPrinterSystem(OnePrinter());
    EXPECT_TRUE(printer.PrintersInstalled());
    EXPECT_EQ(printer.GetPrinterName(), QStringLiteral("Office Laser"));
    EXPECT_EQ(printer.GetPrinters()->Count(), 2);
    EXPECT_EQ(printer.PaperList().size(), 2u);
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("Office Laser"));
    printer.BeginDoc();
    EXPECT_EQ(printer.Pages(0)->Metafile()->Width(), 4961);
    EXPECT_EQ(printer.Pages(0)->Metafile()->Height(), 7016);
    printer.EndDoc();
    printer.SetPrinterIndex(1);
    EXPECT_EQ(printer.ReferenceDpiX(), 600);   // the 203 dpi printer
    printer.BeginDoc();
    EXPECT_EQ(printer.Pages(0)->Metafile()->Width(), 4961);
    printer.EndDoc();
    EXPECT_TRUE(printer.PaperList().empty());

    // Tests pin the resolution.
    printer.SetFixedReferenceDpi(254, 254);
    EXPECT_EQ(printer.MMToPixH(2100), 2100);
    printer.SetFixedReferenceDpi(127, 127);
    EXPECT_EQ(printer.MMToPixH(1), 0);    // 0.5 rounds to even
    EXPECT_EQ(printer.MMToPixH(3), 2);    // 1.5 rounds to even
    EXPECT_EQ(printer.MMToPixV(5), 2);    // 2.5 rounds to even
    EXPECT_EQ(printer.PixToMMH(1), 2);
    printer.SetFixedReferenceDpi(0, 0);
    EXPECT_EQ(printer.ReferenceDpiX(), 600);
}

TEST(Printer, DocumentLifecycleAndItsErrors)
{
    TvxPrinter p(nullptr);
    EXPECT_EQ(MessageOf([&] { p.Canvas(); }), "Canvas not accessible if printing not in progress.");
    EXPECT_EQ(MessageOf([&] { p.Execute(); }), "OnPrint method not assigned.");
    EXPECT_EQ(p.CurrentPageNumber(), 0);

    std::vector<std::string> events;
    p.OnBeginDoc = [&](TObject*) { events.push_back("begin"); };
    p.OnNewPage = [&](TObject*) { events.push_back("page"); };
    p.OnEndDoc = [&](TObject*) { events.push_back("end"); };
    p.BeginDoc();
    EXPECT_TRUE(p.Printing());
    EXPECT_EQ(p.PageCount(), 1);
    EXPECT_EQ(p.CurrentPageNumber(), 1);
    EXPECT_NE(p.Canvas(), nullptr);
    EXPECT_EQ(MessageOf([&] { p.BeginDoc(); }), "Can't reset printer while printing in progress.");
    EXPECT_EQ(MessageOf([&] { p.Reset(); }), "Can't reset printer while printing in progress.");
    EXPECT_EQ(p.PageCount(), 1);
    p.NewPage();
    p.NewPage();
    EXPECT_EQ(p.PageCount(), 3);
    EXPECT_EQ(p.CurrentPageNumber(), 3);
    p.EndDoc();
    EXPECT_FALSE(p.Printing());
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "page", "page", "page", "end"}));
    // The pages stay for output until the next document.
    EXPECT_EQ(p.PageCount(), 3);
    EXPECT_FALSE(p.Pages(2)->Metafile()->Empty());
    p.Reset();
    EXPECT_EQ(p.PageCount(), 0);
    EXPECT_EQ(p.CurrentPageNumber(), 0);
}

TEST(Printer, ExecuteEndsTheDocumentAlsoWhenPrintingFails)
{
    TvxPrinter p(nullptr);
    p.OnPrint = [](TObject* sender) {
        auto* printer = static_cast<TvxPrinter*>(sender);
        printer->NewPage();
        throw Exception(QStringLiteral("Band failed"));
    };
    EXPECT_EQ(MessageOf([&] { p.Execute(); }), "Band failed");
    EXPECT_FALSE(p.Printing());
    EXPECT_EQ(p.PageCount(), 2);
    EXPECT_EQ(p.OpenCanvasCount(), 0);
}

TEST(Printer, CopiesIgnoreZeroAndChangesDuringADocument)
{
    TvxPrinter p(nullptr);
    EXPECT_EQ(p.Copies(), 1u);
    p.SetCopies(0);
    EXPECT_EQ(p.Copies(), 1u);
    p.SetCopies(3);
    p.BeginDoc();
    p.SetCopies(5);
    EXPECT_EQ(p.Copies(), 3u);
    p.EndDoc();
}

TEST(Printer, SidePagesKeepTheirCanvasesOpenSideBySide)
{
    TvxPrinter p(nullptr);
    p.SetFixedReferenceDpi(96, 96);
    p.PageSettings()->SetPageSize(psCustom);
    p.PageSettings()->SetPageWidth(254);
    p.PageSettings()->SetPageHeight(254);
    const TColor colors[] = {clRed, clLime, clBlue};
    p.BeginDoc();
    EXPECT_EQ(p.NewSidePage(), 1);
    EXPECT_EQ(p.NewSidePage(), 2);
    EXPECT_EQ(p.OpenCanvasCount(), 3);
    EXPECT_EQ(p.CurrentPageNumber(), 3);
    EXPECT_EQ(MessageOf([&] { p.SetCanvasIndex(3); }), "Canvas index out of bounds (3)");
    EXPECT_EQ(MessageOf([&] { p.SetCanvasIndex(-1); }), "Canvas index out of bounds (-1)");
    for (int i = 0; i < 3; ++i) {
        p.SetCanvasIndex(i);
        p.Canvas()->Brush()->SetColor(colors[i]);
        p.Canvas()->FillRect(TRect(10, 10, 50, 50));
    }
    EXPECT_EQ(p.CanvasIndex(), 2);
    // The next report page: side pages again after its first page.
    p.NewPage();
    EXPECT_EQ(p.CanvasIndex(), 0);
    EXPECT_EQ(p.OpenCanvasCount(), 1);
    EXPECT_EQ(MessageOf([&] { p.SetCanvasIndex(1); }), "Canvas index out of bounds (1)");
    p.EndDoc();
    ASSERT_EQ(p.PageCount(), 4);
    // Canvas i drew on page PageCount - OpenCanvasCount + i.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QColor(Render(p, i).pixel(30, 30)), ColorToQColor(colors[i])) << i;
}

// Rules go over everything their page draws after them, on the side page
// they were drawn on, whatever clipping or path the last drawing left.
TEST(Printer, RulesGoOverTheFillsOfTheirPage)
{
    TvxPrinter p(nullptr);
    p.SetFixedReferenceDpi(96, 96);
    p.PageSettings()->SetPageSize(psCustom);
    p.PageSettings()->SetPageWidth(254);
    p.PageSettings()->SetPageHeight(254);
    TPen red, blue;
    red.SetColor(clRed);
    blue.SetColor(clBlue);
    blue.SetWidth(3);
    EXPECT_EQ(MessageOf([&] { p.DrawRule(&red, TPoint(0, 0), TPoint(9, 0)); }),
              "Canvas not accessible if printing not in progress.");
    p.BeginDoc();
    p.NewSidePage();
    const TPen* pens[] = {&red, &blue};
    for (int i = 0; i < 2; ++i) {
        p.SetCanvasIndex(i);
        p.DrawRule(pens[i], TPoint(10, 20), TPoint(60, 20));
        TCanvas* canvas = p.Canvas();
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(TRect(0, 0, 80, 80));
        canvas->IntersectClipRect(TRect(0, 0, 5, 5));
        canvas->BeginPath();
    }
    p.NewPage();
    p.EndDoc();
    ASSERT_EQ(p.PageCount(), 3);
    EXPECT_EQ(QColor(Render(p, 0).pixel(30, 20)), ColorToQColor(clRed));
    EXPECT_EQ(QColor(Render(p, 1).pixel(30, 21)), ColorToQColor(clBlue));
    // Drawn rules belong to their page only.
    EXPECT_EQ(Render(p, 2).pixel(30, 20), qRgb(255, 255, 255));
}

// The pen and brush left set by what drew last reach neither the page's
// paper nor its edge; the canvas still draws with them.
TEST(Printer, PagesStartWhiteAndUnframed)
{
    TvxPrinter p(nullptr);
    p.SetFixedReferenceDpi(96, 96);
    p.Brush()->SetColor(clYellow);
    p.Pen()->SetColor(clRed);
    p.BeginDoc();
    EXPECT_EQ(p.Canvas()->Brush()->Color(), clYellow);
    EXPECT_EQ(p.Canvas()->Pen()->Color(), clRed);
    p.EndDoc();
    const QImage img = Render(p, 0);
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(793, 1122), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(400, 500), qRgb(255, 255, 255));
}

TEST(Printer, LandscapePagesKeepTheirOwnSize)
{
    TvxPrinter p(nullptr);
    p.BeginDoc();
    p.PageSettings()->SetOrientation(poLandscape);
    p.NewPage();
    p.EndDoc();
    EXPECT_EQ(p.Pages(1)->Orientation(), poLandscape);
    EXPECT_EQ(p.Pages(1)->Metafile()->Width(), p.MMToPixH(2970));
    p.PageSettings()->SetOrientation(poPortrait);
    EXPECT_EQ(p.Pages(0)->Width(), 2100);
    EXPECT_EQ(p.Pages(1)->Width(), 2970);
    EXPECT_EQ(p.Pages(1)->Height(), 2100);
}

TEST(Printer, FontPenAndBrushReachTheOpenCanvases)
{
    TvxPrinter p(nullptr);
    p.SetFixedReferenceDpi(600, 600);
    EXPECT_EQ(p.Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(p.Font()->Size(), 10);
    p.BeginDoc();
    p.NewSidePage();
    // The canvas font is sized for the reference resolution.
    EXPECT_EQ(p.OpenCanvas(0)->Font()->Height(), -83);
    p.Font()->SetName(QStringLiteral("Times New Roman"));
    p.Pen()->SetWidth(4);
    p.Brush()->SetColor(clAqua);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.OpenCanvas(i)->Font()->Name(), QStringLiteral("Times New Roman"));
        EXPECT_EQ(p.OpenCanvas(i)->Pen()->Width(), 4);
        EXPECT_EQ(p.OpenCanvas(i)->Brush()->Color(), clAqua);
    }
    p.SetFontEscapement(900);
    p.SetFontWidth(50);
    TLogFont plain = LogFontFromFont(*p.OpenCanvas(0)->Font());
    plain.Width = 0;
    const int natural = TFontMetrics::For(plain)->Metric().tmAveCharWidth;
    EXPECT_GT(natural, 30);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.OpenCanvas(i)->Font()->Orientation(), 900);
        EXPECT_EQ(p.OpenCanvas(i)->Font()->Width(), RoundCoord(natural * 0.5));
    }
    // A new page gets the rule too.
    p.NewPage();
    EXPECT_EQ(p.OpenCanvas(0)->Font()->Orientation(), 900);
    p.EndDoc();
}

TEST(Printer, BackgroundWaitsForAPageAndFollowsTheCurrentOne)
{
    TvxPrinter p(nullptr);
    p.SetBackground(QStringLiteral("paper.jpg"));   // no page yet: kept for the next
    p.BeginDoc();
    EXPECT_EQ(p.Pages(0)->Background(), QStringLiteral("paper.jpg"));
    p.NewPage();
    p.SetBackground(QStringLiteral("other.jpg"));
    p.EndDoc();
    EXPECT_EQ(p.Pages(0)->Background(), QStringLiteral("paper.jpg"));
    EXPECT_EQ(p.Pages(1)->Background(), QStringLiteral("other.jpg"));
}

TEST(Printer, PagesOwnTheirSpecialObjectsAndFreeThemLastFirst)
{
    std::vector<int> freed;
    {
        TvxPrinter p(nullptr);
        p.BeginDoc();
        p.Pages(0)->AddSpecialObject(new TLoggedObject(&freed, 1));
        p.Pages(0)->AddSpecialObject(new TLoggedObject(&freed, 2));
        p.EndDoc();
        EXPECT_EQ(p.Pages(0)->SpecialObjectCount(), 2);
        EXPECT_TRUE(freed.empty());
    }
    EXPECT_EQ(freed, (std::vector<int>{2, 1}));
}

TEST(Printer, ParseTextHookSeesTheText)
{
    TvxPrinter p(nullptr);
    p.OnParseText = [](TObject*, QString& t) { t.replace(QStringLiteral("[PageCount]"), QStringLiteral("12")); };
    QString text = QStringLiteral("Page 1 of [PageCount]");
    p.DoParseText(text);
    EXPECT_EQ(text, QStringLiteral("Page 1 of 12"));
}
