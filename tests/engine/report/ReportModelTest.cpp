// The object model: the class registry in its order, the published
// properties with their defaults, page texts written elsewhere, and the
// conversions between layout units and screen pixels.

#include "tests/engine/report/ReportTestSupport.h"

#include "engine/objects/ReportFont.h"
#include "engine/objects/TextObjects.h"
#include "engine/pages/PageSettings.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportClasses.h"
#include "engine/report/ReportUnits.h"
#include "engine/pages/Printer.h"
#include "platform/core/Exceptions.h"
#include "platform/streaming/ComponentText.h"

#include <gtest/gtest.h>

TEST(ReportClassesTest, SeventeenEntriesInTheirOrder)
{
    const QStringList expected = {
        "TvxrPage",     "TvxrBand",   "TvxrFrame",   "TvxrLabel",  "TvxrExprLabel", "TvxrSysLabel",
        "TvxrVarLabel", "TvxrMemo",   "TvxrRich",    "TvxrShape",  "TvxrPicture",   "TvxrDBText",
        "TvxrDBMemo",   "TvxrDBRich", "TvxrDBPicture", "TvxrBarcode", "TvxrGraph"};
    const auto& entries = ReportClasses();
    ASSERT_GE(entries.size(), size_t(17));
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(entries[size_t(i)]->ClassName(), expected[i]) << i;

    // Built classes are in the class registry; the others keep their place.
    for (const char* name : {"TvxrPage", "TvxrBand", "TvxrLabel", "TvxrExprLabel", "TvxrSysLabel", "TvxrVarLabel",
                             "TvxrDBText", "TvxrMemo", "TvxrRich", "TvxrDBMemo", "TvxrDBRich"}) {
        const TvxrClass* entry = FindReportClass(QString::fromLatin1(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_NE(entry->Class(), nullptr) << name;
        EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
    }
    // A class nobody registers has no entry.
    EXPECT_EQ(FindReportClass("TvxrGauge"), nullptr);
    EXPECT_EQ(GetClass("TvxrGauge"), nullptr);
    // The page has no palette bitmap; every other entry has one.
    EXPECT_FALSE(entries[0]->HasBitmap());
    EXPECT_TRUE(FindReportClass("TvxrBand")->HasBitmap());
}

namespace {
class TLaterObject : public TvxrPrintable
{
    LM_CLASS(TLaterObject)
public:
    using TvxrPrintable::TvxrPrintable;
};
const ClassInfo& TLaterObject::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TLaterObject, TvxrPrintable>("TvxrGraph").Build();
    return info;
}
class TExtraObject : public TvxrPrintable
{
    LM_CLASS(TExtraObject)
public:
    using TvxrPrintable::TvxrPrintable;
};
const ClassInfo& TExtraObject::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TExtraObject, TvxrPrintable>("TvxrPdfEditTest").Build();
    return info;
}
} // namespace

TEST(ReportClassesTest, ALaterClassFillsItsEntryInPlaceAndOthersAppend)
{
    const size_t before = ReportClasses().size();
    RegisterReportClass(TLaterObject::StaticClassInfo(), true, "TVXRGRAPH", nullptr, nullptr);
    EXPECT_EQ(ReportClasses().size(), before);
    EXPECT_EQ(ReportClasses()[16]->Class(), &TLaterObject::StaticClassInfo());
    EXPECT_EQ(GetClass("TvxrGraph"), &TLaterObject::StaticClassInfo());

    // Registered again with its script procedures: still in place.
    const TReportRunProc run = [](TScriptExec&) {};
    RegisterReportClass(TLaterObject::StaticClassInfo(), true, "TVXRGRAPH", nullptr, run);
    EXPECT_EQ(ReportClasses().size(), before);
    EXPECT_EQ(ReportClasses()[16]->RunProc(), run);

    RegisterReportClass(TExtraObject::StaticClassInfo(), false, QString(), nullptr, nullptr);
    ASSERT_EQ(ReportClasses().size(), before + 1);
    EXPECT_EQ(ReportClasses().back()->ClassName(), "TvxrPdfEditTest");
    UnRegisterClass(TLaterObject::StaticClassInfo());
    UnRegisterClass(TExtraObject::StaticClassInfo());
}

TEST(ReportModelTest, DefaultsOfPageBandsAndObjects)
{
    InitReportClasses();
    TForm form(nullptr);
    auto* page = new TvxrPage(&form);
    EXPECT_EQ(page->SidePages(), 1);
    EXPECT_EQ(page->PageSettings()->Margins()->Left(), 100);
    EXPECT_EQ(page->PageSettings()->Margins()->Bottom(), 100);
    EXPECT_EQ(page->MaxPages(), 0);
    page->SetSidePages(0);
    EXPECT_EQ(page->SidePages(), 1);
    // Design size: the page width in screen pixels times the side pages
    // (the height too).
    page->SetSidePages(2);
    EXPECT_EQ(page->Width(), MMToScreenPix(2100) * 2);
    EXPECT_EQ(page->Height(), MMToScreenPix(2970) * 2);

    auto* band = new TvxrBand(&form);
    EXPECT_TRUE(band->Enabled());
    EXPECT_EQ(band->BandType(), btOnce);
    EXPECT_EQ(band->Sort(), soTopLeft);
    EXPECT_EQ(band->Columns(), 1);
    EXPECT_EQ(band->Align(), alTop);
    EXPECT_EQ(band->Brush()->Color(), clWhite);
    band->SetColumns(0);
    EXPECT_EQ(band->Columns(), 1);
    band->SetMMHeight(254);
    EXPECT_EQ(band->Height(), 96);
    band->SetHeight(48);   // a design change of the height follows in layout units
    EXPECT_EQ(band->MMHeight(), 127);
    band->SetCollapsed(true);
    EXPECT_EQ(band->Height(), 40);
    EXPECT_EQ(band->MMHeight(), 127);
    band->SetCollapsed(false);
    EXPECT_EQ(band->Height(), 48);

    auto* label = new TvxrLabel(&form);
    EXPECT_TRUE(label->AutoSize());
    EXPECT_EQ(label->Alignment(), taLeftJustify);
    EXPECT_EQ(label->Layout(), tlTop);
    EXPECT_EQ(label->Width(), 65);
    EXPECT_EQ(label->MMWidth(), 172);
    EXPECT_EQ(label->MMHeight(), 45);
    EXPECT_EQ(label->Font()->Name(), "Arial");
    EXPECT_EQ(label->Font()->Size(), 10);
    label->SetMMLeft(105);
    EXPECT_EQ(label->Left(), 40);       // round(105 * 96 / 254) = round(39.69)
    EXPECT_EQ(label->MMLeft(), 105);    // not converted back
}

TEST(ReportModelTest, ScreenConversionsRoundHalfToEven)
{
    // 127 mm/10 at 96 dpi is exactly 48 pixels; 0.5 pixel ties go to even.
    EXPECT_EQ(MMToScreenPix(127), 48);
    EXPECT_EQ(MulDivHalfEven(1, 1, 2), 0);
    EXPECT_EQ(MulDivHalfEven(3, 1, 2), 2);
    EXPECT_EQ(MulDivHalfEven(-3, 1, 2), -2);
    EXPECT_EQ(ScreenPixToMM(96), 254);
}

TEST(ReportModelTest, WindowsPageTextReadsWithoutErrors)
{
    TReportRig rig;
    rig.SetPage(PageText(BandText("Band1",
                                  "      Left = 38\n"
                                  "      Top = 38\n"
                                  "      Width = 718\n"
                                  "      TabOrder = 0\n"
                                  "      MMHeight = 100\n"
                                  "      Brush.Color = clSilver\n"
                                  "      Frame = [fbLeft, fbBottom]\n"
                                  "      BandType = btOnce",
                                  ObjectText("TvxrLabel", "vxrLabel1",
                                             "        Left = 8\n"
                                             "        Top = 8\n"
                                             "        Width = 65\n"
                                             "        Height = 17\n"
                                             "        MMLeft = 21\n"
                                             "        MMTop = 21\n"
                                             "        MMWidth = 172\n"
                                             "        MMHeight = 45\n"
                                             "        Caption = 'Hello'\n"
                                             "        TabOrder = 0\n"
                                             "        Font.Charset = EASTEUROPE_CHARSET\n"
                                             "        Font.Color = clBlack\n"
                                             "        Font.Height = -13\n"
                                             "        Font.Name = 'Arial'\n"
                                             "        Font.Style = [fsBold]")),
                         "    TabOrder = 0\n    Title = 'T'\n    Subject = 'S'\n    Keywords = 'K'\n"));
    rig.Report()->LoadPage();
    EXPECT_TRUE(rig.Presenter().Boxes.empty()) << rig.Presenter().Texts().join('\n').toStdString();
    TvxrPage* page = rig.Report()->ReportPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Report(), rig.Report());
    auto* band = ObjectCast<TvxrBand>(rig.Report()->PageForm()->FindComponent("Band1"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Top(), 38);   // the stored Top orders the bands
    EXPECT_EQ(band->MMHeight(), 100);
    EXPECT_EQ(band->Frame(), FrameOf({fbLeft, fbBottom}));
    auto* label = ObjectCast<TvxrLabel>(rig.Report()->PageForm()->FindComponent("vxrLabel1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), "Hello");
    EXPECT_EQ(label->MMLeft(), 21);
    EXPECT_EQ(label->Font()->Charset(), EASTEUROPE_CHARSET);
    EXPECT_TRUE(label->Font()->HasStyle(fsBold));
    EXPECT_EQ(rig.Report()->Printer()->Subject, "S");
    EXPECT_EQ(rig.Report()->Printer()->Keywords, "K");
}

TEST(ReportModelTest, BadPropertiesAndLaterClassesAreReportedAndSkipped)
{
    TReportRig rig;
    rig.SetPage(PageText(BandText("Band1", "      MMHeight = 100\n      NoSuchProperty = 5\n      Columns = 'x'",
                                  ObjectText("TvxrGauge", "vxrGauge1", "        MMLeft = 0\n        Lines.Strings = ('a')")
                                      + ObjectText("TvxrLabel", "vxrLabel1", "        Caption = 'kept'"))));
    rig.Report()->LoadPage();
    const QStringList boxes = rig.Presenter().Texts();
    ASSERT_EQ(boxes.size(), 3) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].contains("NoSuchProperty"));
    EXPECT_TRUE(boxes[1].contains("Columns"));
    EXPECT_TRUE(boxes[2].contains("TvxrGauge"));
    EXPECT_EQ(rig.Presenter().Boxes[0].Caption, "Error");
    auto* band = ObjectCast<TvxrBand>(rig.Report()->PageForm()->FindComponent("Band1"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->MMHeight(), 100);
    EXPECT_EQ(band->Columns(), 1);
    EXPECT_NE(rig.Report()->PageForm()->FindComponent("vxrLabel1"), nullptr);
    EXPECT_EQ(rig.Report()->PageForm()->FindComponent("vxrGauge1"), nullptr);
}

TEST(ReportModelTest, PageTextWithoutPage)
{
    TReportRig rig;
    rig.SetPage("object Form1: TForm\n  Caption = 'x'\nend\n");
    try {
        rig.Report()->LoadPage();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can't find TvxrPage");
    }
    EXPECT_NE(rig.Report()->PageForm(), nullptr);
    EXPECT_EQ(rig.Report()->ReportPage(), nullptr);
}

TEST(ReportModelTest, ObjectsRoundTripThroughComponentText)
{
    InitReportClasses();
    TvxrPageForm form(nullptr);
    form.SetName("Form1");
    auto* page = new TvxrPage(&form);
    page->SetName("vxrPage1");
    page->SetParent(&form);
    page->SetMaxPages(3);
    auto* band = new TvxrBand(&form);
    band->SetName("Band1");
    band->SetParent(page);
    band->SetBandType(btGroup);
    band->SetGroupExpr("[Data.Name]");
    band->SetMMHeight(120);
    auto* label = new TvxrExprLabel(&form);
    label->SetName("Expr1");
    label->SetParent(band);
    label->SetExpression("SUM([Data.Amount])");
    label->SetMask("#,##0.00");
    label->SetAlignment(taJustify);
    label->SetFrame(FrameOf({fbTop, fbRight}));
    label->SetMMLeft(300);

    const QString text = ComponentToText(&form);
    EXPECT_TRUE(text.contains("Alignment = taJustify")) << text.toStdString();
    EXPECT_TRUE(text.contains("Font.Size = 10"));
    EXPECT_EQ(text.count("Font.Height"), 1) << text.toStdString();   // the form's own font only
    EXPECT_TRUE(text.contains("SidePages = 1"));

    TvxrPageForm copy(nullptr);
    ReadRootFromText(&copy, text, [](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    auto* label2 = ObjectCast<TvxrExprLabel>(copy.FindComponent("Expr1"));
    ASSERT_NE(label2, nullptr);
    EXPECT_EQ(label2->Expression(), "SUM([Data.Amount])");
    EXPECT_EQ(label2->Mask(), "#,##0.00");
    EXPECT_EQ(label2->Alignment(), taJustify);
    EXPECT_EQ(label2->MMLeft(), 300);
    auto* band2 = ObjectCast<TvxrBand>(copy.FindComponent("Band1"));
    ASSERT_NE(band2, nullptr);
    EXPECT_EQ(band2->GroupExpr(), "[Data.Name]");
    EXPECT_EQ(band2->BandType(), btGroup);
    EXPECT_EQ(ObjectCast<TvxrPage>(copy.FindComponent("vxrPage1"))->MaxPages(), 3);
}

// Script events name script procedures: string properties that every reader
// of component text takes from quoted strings. Every report class that is
// built declares them so, and texts holding the bare identifier still read.
TEST(ReportModelTest, ScriptEventsAreStringsWrittenQuoted)
{
    InitReportClasses();
    int events = 0;
    for (const auto& entry : ReportClasses()) {
        if (!entry->Class())
            continue;
        for (const PropInfo* prop : entry->Class()->Properties()) {
            if (!prop->Name.startsWith(QLatin1String("On")))
                continue;
            ++events;
            EXPECT_EQ(prop->Kind, TTypeKind::String) << entry->ClassName().toStdString() << "." << prop->Name.toStdString();
            EXPECT_TRUE(prop->ScriptEvent) << entry->ClassName().toStdString() << "." << prop->Name.toStdString();
        }
    }
    EXPECT_GE(events, 6);   // page, band (three), labels (two each)

    // Identifier form (as written before), quoted form and a name that is
    // no identifier: all read; written back quoted.
    const QString older = PageText(BandText("Band1",
                                            "      MMHeight = 100\n"
                                            "      OnBeforePrint = Band1Before\n"
                                            "      OnPrint = 'Band1Print'\n"
                                            "      OnPrinted = Band1Printed",
                                            ObjectText("TvxrLabel", "vxrLabel1",
                                                       "        OnPrint = Label1Print\n"
                                                       "        OnPrinted = 'not an ident'")),
                                   "    OnNewPage = PageNew\n");
    TvxrPageForm form(nullptr);
    ReadRootFromText(&form, older, [](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    auto* band = ObjectCast<TvxrBand>(form.FindComponent("Band1"));
    auto* label = ObjectCast<TvxrLabel>(form.FindComponent("vxrLabel1"));
    auto* page = ObjectCast<TvxrPage>(form.FindComponent("vxrPage1"));
    ASSERT_TRUE(band && label && page);
    EXPECT_EQ(band->OnBeforePrint(), "Band1Before");
    EXPECT_EQ(band->OnPrint(), "Band1Print");
    EXPECT_EQ(band->OnPrinted(), "Band1Printed");
    EXPECT_EQ(label->OnPrint(), "Label1Print");
    EXPECT_EQ(label->OnPrinted(), "not an ident");
    EXPECT_EQ(page->OnNewPage(), "PageNew");

    const QString written = ComponentToText(&form);
    for (const char* line : {"OnBeforePrint = 'Band1Before'", "OnPrint = 'Band1Print'", "OnPrinted = 'Band1Printed'",
                             "OnPrint = 'Label1Print'", "OnPrinted = 'not an ident'", "OnNewPage = 'PageNew'"})
        EXPECT_TRUE(written.contains(QLatin1String(line))) << line << "\n" << written.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("= Band1Before")));

    TvxrPageForm again(nullptr);
    ReadRootFromText(&again, written, [](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    EXPECT_EQ(ComponentToText(&again), written);

    // A string property that is no script event keeps refusing identifiers.
    TvxrPageForm strict(nullptr);
    QStringList errors;
    ReadRootFromText(&strict, PageText(BandText("Band1", "      Dataset = Items")),
                     [&](const QString& m) { errors << m; });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Dataset")) << errors[0].toStdString();
}

TEST(ReportModelTest, PrintOrderOfObjectsAndTabOrder)
{
    InitReportClasses();
    TForm form(nullptr);
    auto* band = new TvxrBand(&form);
    band->SetName("Band1");
    band->SetParent(&form);
    const struct
    {
        const char* name;
        int left, top;
    } placed[] = {{"A", 50, 10}, {"B", 10, 10}, {"C", 10, 5}, {"D", 50, 5}};
    std::vector<TvxrLabel*> labels;
    for (const auto& p : placed) {
        auto* l = new TvxrLabel(&form);
        l->SetName(p.name);
        l->SetParent(band);
        l->SetBounds(p.left, p.top, 20, 10);
        labels.push_back(l);
    }
    // Placed on a band, each object takes the next tab position.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(labels[size_t(i)]->TabOrder(), i);

    const auto names = [&](TSortOrder order) {
        std::vector<TControl*> list;
        SortPrintables(band, list, order);
        QString s;
        for (TControl* c : list)
            s += c->Name();
        return s;
    };
    EXPECT_EQ(names(soTopLeft), "CDBA");
    EXPECT_EQ(names(soLeftTop), "CBDA");
    EXPECT_EQ(names(soTabOrder), "ABCD");

    labels[3]->SetTabOrder(0);   // D moves to the front, the others follow
    EXPECT_EQ(names(soTabOrder), "DABC");
    labels[0]->SetTabOrder(9);   // beyond the last: only its own position changes
    EXPECT_EQ(labels[0]->TabOrder(), 3);
    labels[1]->SetTabOrder(-1);  // ignored
    EXPECT_EQ(labels[1]->TabOrder(), 2);
}
