/*
 * Builds, checks and prints the tree of report bands. BuildBandTree must run first: it records
 * whether a band holds child bands, sorts either those bands by top or its printables by the Sort
 * order, and takes one header and one footer band out of the child list. Prepare resets run
 * counters and compiles group expressions. RegisterPrintable attaches printables to the lowest
 * bands with a matching dataset, and CheckStructure enforces how group and group-base bands nest.
 * TvxrBand::DoPrint walks the tree: bands with child bands loop over their dataset and print their
 * children, while leaf bands print their printables in rows and columns, breaking pages through
 * the owning TvxrPage, which holds the Y position and the repeat lists.
 */
#include "engine/report/Band.h"

#include "engine/datasets/ReportDataset.h"
#include "engine/expressions/RPNExpr.h"
#include "engine/objects/Printable.h"
#include "engine/pages/PageSettings.h"
#include "engine/pages/Printer.h"
#include "engine/report/Page.h"
#include "engine/report/Report.h"
#include "engine/report/ReportExprEnvironment.h"
#include "engine/report/ReportError.h"
#include "engine/report/ReportUnits.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/Canvas.h"
#include "platform/script/ScriptEngine.h"
#include "platform/values/VariantOps.h"

#include <algorithm>

namespace {

// Band trees are as deep as the page text nests them; this bound only
// keeps a hand-made object model from exhausting the stack.
constexpr int kMaxBandDepth = 1000;

QString GroupExprMissing()
{
    // This message is shared by the three places that need a group expression.
    return QStringLiteral("Can't use group band if GroupExpr not assigned.");
}

bool SameName(const QString& a, const QString& b)
{
    // Every dataset name comparison in this file ignores case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

TvxrCustomBand* ParentBand(const TControl* control)
{
    // The loops that climb the tree stop where this yields null, at the first parent that is not a
    // band.
    return ObjectCast<TvxrCustomBand>(control->Parent());
}

// A btGroup band with that dataset among the child bands, searched down
// through the bands that have child bands.
bool HasGroupBandBelow(const TvxrCustomBand* band, const QString& dataset)
{
    for (TControl* c : band->Children()) {
        auto* child = ObjectCast<TvxrCustomBand>(c);
        if (!child)
            continue;
        if (child->BandType() == btGroup && SameName(child->Dataset(), dataset))
            return true;
        // The search goes down only through bands that themselves hold bands; a leaf band's
        // printables are never searched.
        if (child->HasChildBands() && HasGroupBandBelow(child, dataset))
            return true;
    }
    return false;
}

// A btGroupBase band with that dataset in the chain of parent bands.
bool HasGroupBaseAbove(const TvxrCustomBand* band, const QString& dataset)
{
    for (TvxrCustomBand* p = ParentBand(band); p; p = ParentBand(p))
        if (p->BandType() == btGroupBase && SameName(p->Dataset(), dataset))
            return true;
    return false;
}

// Restores a repeat list to its length when a band's pass ends normally.
class RepeatPush
{
public:
    // Only a band that prints on every page is pushed. A null band, such as a missing header,
    // pushes nothing.
    RepeatPush(std::vector<TvxrCustomBand*>& list, TvxrCustomBand* band)
        : FList(list), FPushed(band && band->PrintOnEveryPage())
    {
        if (FPushed)
            FList.push_back(band);
    }
    // Pop acts at most once and never pops from an empty list.
    void Pop()
    {
        if (FPushed && !FList.empty())
            FList.pop_back();
        FPushed = false;
    }

private:
    std::vector<TvxrCustomBand*>& FList;
    bool FPushed;
};

} // namespace

// ---- helpers ------------------------------------------------------------------------------

bool HasChildBands(const TWinControl* control)
{
    // Only direct children count; bands deeper down are not looked at.
    for (int i = 0; i < control->ControlCount(); ++i)
        if (ObjectCast<TvxrCustomBand>(control->Controls(i)))
            return true;
    return false;
}

void SortBandsByTop(const TWinControl* control, std::vector<TControl*>& list)
{
    list.clear();
    for (int i = 0; i < control->ControlCount(); ++i)
        if (ObjectCast<TvxrCustomBand>(control->Controls(i)))
            list.push_back(control->Controls(i));
    // stable_sort keeps the control order for bands with equal tops.
    std::stable_sort(list.begin(), list.end(), [](const TControl* a, const TControl* b) { return a->Top() < b->Top(); });
}

// Every entry passed the band cast in the other overload, so the static_cast here is exact.
void SortBandsByTop(const TWinControl* control, std::vector<TvxrCustomBand*>& list)
{
    std::vector<TControl*> controls;
    SortBandsByTop(control, controls);
    list.clear();
    for (TControl* c : controls)
        list.push_back(static_cast<TvxrCustomBand*>(c));
}

void SortPrintables(const TWinControl* control, std::vector<TControl*>& list, TSortOrder order)
{
    list.clear();
    for (int i = 0; i < control->ControlCount(); ++i)
        if (ObjectCast<TvxrPrintable>(control->Controls(i)))
            list.push_back(control->Controls(i));
    // With soTabOrder, equal tab orders keep the control order, because the sort is stable.
    const auto tabOrder = [](const TControl* c) { return static_cast<const TvxrPrintable*>(c)->TabOrder(); };
    switch (order) {
    case soTopLeft:
        std::stable_sort(list.begin(), list.end(), [](const TControl* a, const TControl* b) {
            return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
        });
        break;
    case soLeftTop:
        std::stable_sort(list.begin(), list.end(), [](const TControl* a, const TControl* b) {
            return a->Left() != b->Left() ? a->Left() < b->Left() : a->Top() < b->Top();
        });
        break;
    case soTabOrder:
        std::stable_sort(list.begin(), list.end(),
                         [&](const TControl* a, const TControl* b) { return tabOrder(a) < tabOrder(b); });
        break;
    }
}

namespace {

// One template serves both list types. Erasing through the returned iterator keeps the walk valid
// while it removes entries.
template <typename List>
void SplitHeaderFooter(List& list, TvxrCustomBand*& header, TvxrCustomBand*& footer)
{
    header = nullptr;
    footer = nullptr;
    for (auto it = list.begin(); it != list.end();) {
        auto* band = ObjectCast<TvxrCustomBand>(*it);
        if (band && band->BandType() == btHeader) {
            // A second header among the same children throws, and so does a second footer.
            if (header)
                throw Exception(QStringLiteral("Več headerjev na enem bandu."));
            header = band;
            it = list.erase(it);
        } else if (band && band->BandType() == btFooter) {
            if (footer)
                throw Exception(QStringLiteral("Več footerjev na enem bandu."));
            footer = band;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

void SplitHeaderFooterBands(std::vector<TControl*>& list, TvxrCustomBand*& header, TvxrCustomBand*& footer)
{
    SplitHeaderFooter(list, header, footer);
}

void SplitHeaderFooterBands(std::vector<TvxrCustomBand*>& list, TvxrCustomBand*& header, TvxrCustomBand*& footer)
{
    SplitHeaderFooter(list, header, footer);
}

// ---- TvxrCustomBand: published part ------------------------------------------------------

const ClassInfo& TvxrCustomBand::StaticClassInfo()
{
    // Height is marked NotStored: MMHeight is the persisted size, and the pixel height follows
    // from it through SetMMHeight.
    static const ClassInfo info =
        ClassBuilder<TvxrCustomBand, TWinControl>(QStringLiteral("TvxrCustomBand"))
            .Boolean(QStringLiteral("Enabled"), &TControl::Enabled, &TControl::SetEnabled, true)
            .Integer(QStringLiteral("Height"), &TControl::Height, &TControl::SetHeight)
            .NotStored()
            .Integer(QStringLiteral("MMHeight"), &TvxrCustomBand::MMHeight, &TvxrCustomBand::SetMMHeight)
            .Object(QStringLiteral("Brush"), &TvxrCustomBand::Brush, &TvxrCustomBand::SetBrush,
                    TBrush::StaticClassInfo())
            .Object(QStringLiteral("Pen"), &TvxrCustomBand::Pen, &TvxrCustomBand::SetPen, TPen::StaticClassInfo())
            .Enumeration(QStringLiteral("Sort"), &TvxrCustomBand::Sort, &TvxrCustomBand::SetSort, SortOrderInfo(),
                         soTopLeft)
            .Enumeration(QStringLiteral("BandType"), &TvxrCustomBand::BandType, &TvxrCustomBand::SetBandType,
                         BandTypeInfo(), btOnce)
            .Boolean(QStringLiteral("ZeroHeight"), &TvxrCustomBand::ZeroHeight, &TvxrCustomBand::SetZeroHeight, false)
            .Integer(QStringLiteral("Columns"), &TvxrCustomBand::Columns, &TvxrCustomBand::SetColumns, 1)
            .Type(QStringLiteral("Word"))
            .SetOf(QStringLiteral("Frame"), &TvxrCustomBand::Frame, &TvxrCustomBand::SetFrame, FrameBorderSideInfo(),
                   QStringLiteral("TFrameBorder"), 0)
            .Boolean(QStringLiteral("PrintOnEveryPage"), &TvxrCustomBand::PrintOnEveryPage,
                     &TvxrCustomBand::SetPrintOnEveryPage, false)
            .Boolean(QStringLiteral("AlignToBottom"), &TvxrCustomBand::AlignToBottom, &TvxrCustomBand::SetAlignToBottom,
                     false)
            .String(QStringLiteral("Dataset"), &TvxrCustomBand::Dataset, &TvxrCustomBand::SetDataset)
            .Boolean(QStringLiteral("BreakPage"), &TvxrCustomBand::BreakPage, &TvxrCustomBand::SetBreakPage, false)
            .Integer(QStringLiteral("FirstLabel"), &TvxrCustomBand::FirstLabel, &TvxrCustomBand::SetFirstLabel, 0)
            .Type(QStringLiteral("Word"))
            .Boolean(QStringLiteral("FirstLabelQuestion"), &TvxrCustomBand::FirstLabelQuestion,
                     &TvxrCustomBand::SetFirstLabelQuestion, false)
            .Boolean(QStringLiteral("Collapsed"), &TvxrCustomBand::Collapsed, &TvxrCustomBand::SetCollapsed, false)
            .ScriptEvent(QStringLiteral("OnBeforePrint"), &TvxrCustomBand::OnBeforePrint, &TvxrCustomBand::SetOnBeforePrint)
            .ScriptEvent(QStringLiteral("OnPrint"), &TvxrCustomBand::OnPrint, &TvxrCustomBand::SetOnPrint)
            .ScriptEvent(QStringLiteral("OnPrinted"), &TvxrCustomBand::OnPrinted, &TvxrCustomBand::SetOnPrinted)
            // Read from texts written on other systems, never written.
            .Integer(QStringLiteral("TabOrder"), &TWinControl::TabOrder, &TWinControl::SetTabOrder)
            .NotStored()
            .BuildAbstract();
    return info;
}

TvxrCustomBand::TvxrCustomBand(TComponent* owner)
    : TWinControl(owner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>())
{
    // The default brush is solid white, which DrawBandRect treats as no background. Brush and pen
    // changes repaint the band.
    SetAlign(alTop);
    SetCaption(QString());
    FBrush->SetColor(clWhite);
    FBrush->SetStyle(bsSolid);
    FBrush->OnChange = [this](TObject*) { Invalidate(); };
    FPen->OnChange = [this](TObject*) { Invalidate(); };
}

TvxrCustomBand::~TvxrCustomBand() = default;

void TvxrCustomBand::SetMMHeight(int value)
{
    // FMMHeight is kept even while the band is collapsed, so expanding it restores the designed
    // height.
    FMMHeight = value;
    if (FCollapsed)
        return;
    // The flag stops SetBounds from converting the pixel height back to millimetres, which could
    // round the just-set value. The flag is cleared again even when SetHeight throws.
    FInMMHeightSetter = true;
    try {
        SetHeight(MMToScreenPix(value));
    } catch (...) {
        FInMMHeightSetter = false;
        throw;
    }
    FInMMHeightSetter = false;
}

void TvxrCustomBand::SetBounds(int left, int top, int width, int height)
{
    // A height change from outside, such as a resize in the designer, updates FMMHeight. It does
    // not do so while loading, while collapsed, or during SetMMHeight or SetCollapsed.
    const bool heightChanged = height != Height();
    TWinControl::SetBounds(left, top, width, height);
    if (heightChanged && !HasState(csLoading) && !FCollapsed && !FInMMHeightSetter)
        FMMHeight = ScreenPixToMM(height);
}

void TvxrCustomBand::SetCollapsed(bool value)
{
    if (FCollapsed == value)
        return;
    FCollapsed = value;
    FInMMHeightSetter = true;
    // A collapsed band is shown 40 px high; FMMHeight is left untouched.
    SetHeight(value ? 40 : MMToScreenPix(FMMHeight));
    FInMMHeightSetter = false;
    Invalidate();
}

void TvxrCustomBand::SetBrush(TBrush* value)
{
    FBrush->Assign(value);
}

void TvxrCustomBand::SetPen(TPen* value)
{
    FPen->Assign(value);
}

void TvxrCustomBand::SetColumns(int value)
{
    // Only 1 to 65535 columns are accepted, matching the Word type; other values are silently
    // ignored.
    if (value <= 0 || value > 0xFFFF)
        return;
    FColumns = value;
    Invalidate();
}

void TvxrCustomBand::SetParent(TWinControl* parent)
{
    TWinControl::SetParent(parent);
    // A band directly on a page is level 1, a nested band is one level below its parent band, and
    // anything else is level 0.
    if (ObjectCast<TvxrPage>(parent))
        FLevel = 1;
    else if (auto* band = ObjectCast<TvxrCustomBand>(parent))
        FLevel = band->Level() + 1;
    else
        FLevel = 0;
}

// ---- where the band lives -------------------------------------------------------------------

TvxrPage* TvxrCustomBand::GetPage() const
{
    // The climb passes through bands and any other containers up to the first page; with no page
    // above, it throws.
    for (TWinControl* p = Parent(); p; p = p->Parent())
        if (auto* page = ObjectCast<TvxrPage>(p))
            return page;
    throw Exception(Name() + QStringLiteral(" is not on a page."));
}

TvxrReport* TvxrCustomBand::Report() const
{
    // Report() throws when the page has no report, whereas RunEvent only skips the event.
    TvxrReport* report = GetPage()->Report();
    if (!report)
        throw Exception(Name() + QStringLiteral(" is not on a page."));
    return report;
}

TvxrDataset* TvxrCustomBand::BandDataset() const
{
    return Report()->DatasetByName(FDataset);
}

void TvxrCustomBand::RunEvent(const QString& procName)
{
    if (procName.isEmpty())
        return;
    // An empty procedure name or a missing report skips the event, but a band with no page still
    // throws from GetPage.
    if (TvxrReport* report = GetPage()->Report())
        report->RunScriptEvent(procName, const_cast<TvxrCustomBand*>(this));
}

// ---- script ---------------------------------------------------------------------------------

void TvxrCustomBand::DeclareScriptVariable(TScriptEngine* script)
{
    if (script)
        script->AddRegisteredVariable(Name(), ClassName());
}

void TvxrCustomBand::BindScriptVariable(TScriptEngine* script)
{
    if (script)
        script->SetVarToInstance(Name(), this);
}

// ---- tree and preparation ---------------------------------------------------------------------

void TvxrCustomBand::BuildBandTree(int depth)
{
    if (depth > kMaxBandDepth)
        throw Exception(QStringLiteral("Bands are nested too deeply."));
    // The tree is rebuilt from scratch, which clears registrations, so RegisterPrintable must run
    // after this.
    FRegistered.clear();
    FHeaderBand = nullptr;
    FFooterBand = nullptr;
    FHasChildBands = ::HasChildBands(this);
    if (!FHasChildBands) {
        // In a leaf band, FChildren holds its printables in the band's Sort order.
        SortPrintables(this, FChildren, FSort);
        return;
    }
    SortBandsByTop(this, FChildren);
    for (TControl* c : FChildren)
        static_cast<TvxrCustomBand*>(c)->BuildBandTree(depth + 1);
    // From here on, FChildren excludes the header and footer; PrintContent and Prepare handle
    // those two separately, before and after the others.
    SplitHeaderFooterBands(FChildren, FHeaderBand, FFooterBand);
}

void TvxrCustomBand::ResetRunState()
{
    FPrintCount = 0;
    FFirstLabelAsked = false;
}

void TvxrCustomBand::Prepare()
{
    ResetRunState();
    if (FHasChildBands) {
        if (FHeaderBand)
            FHeaderBand->Prepare();
        for (TControl* c : FChildren)
            static_cast<TvxrCustomBand*>(c)->Prepare();
        if (FFooterBand)
            FFooterBand->Prepare();
    } else {
        for (TControl* c : FChildren)
            static_cast<TvxrPrintable*>(c)->Prepare();
    }
}

bool TvxrCustomBand::RegisterPrintable(TvxrPrintable* printable, const QString& datasetName)
{
    if (FHasChildBands) {
        // Every child is tried, not only the first that accepts, so several branches may each
        // register the same printable.
        bool taken = false;
        for (TControl* c : FChildren)
            if (static_cast<TvxrCustomBand*>(c)->RegisterPrintable(printable, datasetName))
                taken = true;
        if (taken)
            return true;
    }
    // This band takes the printable only when no child did. A duplicate is not stored again but
    // still counts as taken.
    if (SameName(FDataset, datasetName)
        && std::find(FRegistered.begin(), FRegistered.end(), printable) == FRegistered.end()) {
        FRegistered.push_back(printable);
        return true;
    }
    return false;
}

void TvxrCustomBand::CheckStructure()
{
    if (FHasChildBands) {
        // The rules: a group-base band that holds bands needs a btGroup band with its dataset
        // somewhere below it; a group-base band holding printables is an error; a group band needs
        // a group-base band with its dataset above it.
        if (FBandType == btGroupBase && !HasGroupBandBelow(this, FDataset))
            ReportError(QStringLiteral("Band ") + Name()
                            + QStringLiteral(" is GroupBase band. You must put Group band on GroupBase band."),
                        true);
        for (TControl* c : FChildren)
            static_cast<TvxrCustomBand*>(c)->CheckStructure();
    } else if (FBandType == btGroupBase) {
        ReportError(QStringLiteral("Band ") + Name()
                        + QStringLiteral(" is GroupBase band. You can't put controls on GroupBase band."),
                    true);
    }
    if (FBandType == btGroup && !HasGroupBaseAbove(this, FDataset))
        ReportError(QStringLiteral("Band ") + Name()
                        + QStringLiteral(" is Group band. You must put Group band on GroupBase band."),
                    true);
}

// ---- printing steps -----------------------------------------------------------------------------

void TvxrCustomBand::Print(int offsetX, int offsetY)
{
    // A band that holds bands starts with no height of its own, and a leaf band starts with its
    // designed height. The offsets are kept for DrawBandRect.
    FWorkHeight = FHasChildBands ? 0 : FMMHeight;
    FPrintOffsetX = offsetX;
    FPrintOffsetY = offsetY;
    RunEvent(FOnBeforePrint);
    DoPrint(offsetX, offsetY);
}

bool TvxrCustomBand::DoOnPrint()
{
    RunEvent(FOnPrint);
    // An OnPrint script may disable the band; the callers then skip this record.
    return Enabled();
}

void TvxrCustomBand::DoOnPrinted()
{
    RunEvent(FOnPrinted);
}

bool TvxrCustomBand::InsideRepeatingFooter() const
{
    // The walk starts at this band itself, so a repeated footer counts as inside itself.
    for (const TvxrCustomBand* b = this; b; b = ParentBand(b))
        if (b->BandType() == btFooter && b->PrintOnEveryPage())
            return true;
    return false;
}

void TvxrCustomBand::CheckPageBreak(int extraHeight)
{
    TvxrPage* page = GetPage();
    // Repeated headers and footers print where the new page puts them: a
    // page break from inside NewPage would start pages without end.
    if (page->ToNewPage())
        return;
    // BreakPage acts only once content has printed, so the report never opens with an empty page.
    // Loop-like bands break before each record but the first: three records get a page each.
    if (FBreakPage && Report()->ContentPrinted()) {
        switch (FBandType) {
        case btOnce:
        case btHeader:
        case btFooter:
            page->NewPage();
            break;
        case btLoop:
        case btGroup:
        case btGroupBase:
        case btConditionalLoop:
            if (FPrintCount >= 1)
                page->NewPage();
            break;
        }
        return;
    }
    // Only leaf bands outside repeated footers check whether they fit.
    if (FHasChildBands || InsideRepeatingFooter())
        return;
    const int bottom = page->PageHeight() - page->BottomMargin();
    // A band taller than the page less its footer would otherwise break page after page.
    if (page->FooterHeight() + FMMHeight >= bottom)
        return;   // can never fit: prints where it is
    // Example: a page height of 297 and a bottom margin of 10 give a bottom of 287. With YPos 250,
    // a band of 30, a footer of 10 and no extra height, 287 < 300, so a new page starts.
    if (bottom < page->YPos() + FMMHeight + page->FooterHeight() + extraHeight)
        page->NewPage();
}

void TvxrCustomBand::AdvanceY()
{
    // ZeroHeight bands print without moving the page's Y position.
    if (!FZeroHeight) {
        TvxrPage* page = GetPage();
        page->SetYPos(page->YPos() + FWorkHeight);
    }
}

void TvxrCustomBand::AccumulateRegistered()
{
    // Called once per printed record, from the loop passes and PrintRows.
    for (TvxrPrintable* p : FRegistered)
        p->Accumulate();
}

void TvxrCustomBand::PrintContent(int offsetX, int offsetY)
{
    if (FHasChildBands) {
        // The header and footer print at offset 0,0, while the child bands print at this band's
        // offset.
        if (FHeaderBand)
            FHeaderBand->Print(0, 0);
        // A copy: printing a child may not change the list, but a script may
        // change the bands' parents.
        const std::vector<TControl*> children = FChildren;
        for (TControl* c : children)
            static_cast<TvxrCustomBand*>(c)->Print(offsetX, offsetY);
        if (FFooterBand)
            FFooterBand->Print(0, 0);
        ++FPrintCount;
        return;
    }

    TvxrPage* page = GetPage();
    // Marks content as printed, which lets BreakPage take effect from now on.
    Report()->SetContentPrinted(true);
    std::vector<TvxrPrintable*> objects;
    objects.reserve(FChildren.size());
    for (TControl* c : FChildren)
        objects.push_back(static_cast<TvxrPrintable*>(c));
    // Every OnPrint handler runs before any object prepares, and every object prepares before any
    // prints.
    for (TvxrPrintable* p : objects)
        p->DoOnPrint();
    for (TvxrPrintable* p : objects)
        p->PrepareForPrint();

    const auto enabledWithMore = [&] {
        for (TvxrPrintable* p : objects)
            if (p->Enabled() && p->HasMoreToPrint())
                return true;
        return false;
    };
    const int heightBefore = FWorkHeight;
    int fixedBottom = 0;   // of the objects that printed in the round and do not size the band
    // The first round prints every enabled object. Later rounds, each on a new page, print only
    // the objects still holding more, and the frame is first drawn down to the page bottom.
    for (int round = 0;; ++round) {
        const int64_t before = page->DrawnRecordCount();
        fixedBottom = 0;
        for (TvxrPrintable* p : objects)
            if (p->Enabled() && (round == 0 || p->HasMoreToPrint())) {
                p->Print(offsetX, offsetY);
                if (!p->SizesBand())
                    fixedBottom = std::max(fixedBottom, p->MMTop() + p->MMHeight());
            }
        // Only enabled objects continue: a disabled one would never finish.
        if (!enabledWithMore())
            break;
        // A page started inside NewPage does not start another one; a round
        // on a fresh page that drew nothing would never end.
        if (page->ToNewPage() || (round > 0 && page->DrawnRecordCount() == before))
            break;
        DrawFrameToPageBottom();
        page->NewPage();
    }
    // Objects that size the band may make it shorter than designed, but
    // never shorter than an object beside them that does not grow: the next
    // record would print over that object's lower part.
    if (FWorkHeight != heightBefore)
        FWorkHeight = std::max(FWorkHeight, fixedBottom);
    for (TvxrPrintable* p : objects)
        p->DoOnPrinted();
    // Counts records printed; CheckPageBreak reads this for loop-like bands.
    ++FPrintCount;
}

void TvxrCustomBand::DrawBandRect(int bottom, bool frame)
{
    TvxrPage* page = GetPage();
    TvxPrinter* printer = page->Printer();
    // The rectangle is in printer pixels. The left edge includes the X offset, so each label
    // column gets its own rectangle.
    const int left = printer->MMToPixH(page->LeftMargin() + FPrintOffsetX);
    const int top = printer->MMToPixV(page->YPos() + FPrintOffsetY);
    const int right = left + printer->MMToPixH(PrintWidth());
    // Rounded as the band below rounds its top, so the two meet exactly.
    const int bottomPix = printer->MMToPixV(bottom < 0 ? page->YPos() + FPrintOffsetY + FWorkHeight : bottom);
    if (!frame) {
        // A white or clear brush draws nothing, and white is the default.
        if (FBrush->Color() == clWhite || FBrush->Style() == bsClear)
            return;
        TCanvas* canvas = printer->Canvas();
        canvas->SetBrush(FBrush.get());
        canvas->Pen()->SetStyle(psClear);
        canvas->Rectangle(left, top, right, bottomPix);
        return;
    }
    // A frame of 0 has no sides to draw.
    if (FFrame == 0)
        return;
    // The bottom rule lies on the band's own last row: the row below belongs
    // to the next band.
    const int lastRow = std::max(top, bottomPix - 1);
    if (HasSide(FFrame, fbTop))
        printer->DrawRule(FPen.get(), TPoint(left, top), TPoint(right, top));
    if (HasSide(FFrame, fbRight))
        printer->DrawRule(FPen.get(), TPoint(right, top), TPoint(right, bottomPix));
    if (HasSide(FFrame, fbBottom))
        printer->DrawRule(FPen.get(), TPoint(right, lastRow), TPoint(left, lastRow));
    if (HasSide(FFrame, fbLeft))
        printer->DrawRule(FPen.get(), TPoint(left, lastRow), TPoint(left, top));
}

int TvxrCustomBand::PrintWidth() const
{
    // The band is as wide as the nearest printable that holds it, if any, below the page;
    // otherwise it uses the page's printable width.
    for (const TWinControl* p = Parent(); p && !ObjectCast<TvxrPage>(p); p = p->Parent())
        if (const auto* holder = ObjectCast<TvxrPrintable>(p))
            return holder->MMWidth();
    return GetPage()->PrintableWidth();
}

void TvxrCustomBand::DrawBackground()
{
    // A bottom of -1 means the band's own current work height.
    DrawBandRect(-1, false);
}

void TvxrCustomBand::DrawFrame()
{
    DrawBandRect(-1, true);
}

void TvxrCustomBand::DrawFrameToPageBottom()
{
    TvxrPage* page = GetPage();
    // Used when content continues on the next page: the frame is left open down to the bottom
    // margin.
    DrawBandRect(page->PageHeight() - page->BottomMargin(), true);
}

int TvxrCustomBand::TotalHeight() const
{
    // The header and footer were removed from FChildren, so a parent band's total counts only its
    // other child bands.
    if (!FHasChildBands)
        return FMMHeight;
    int sum = 0;
    for (TControl* c : FChildren)
        sum += static_cast<TvxrCustomBand*>(c)->TotalHeight();
    return sum;
}

bool TvxrCustomBand::MaxPagesReached() const
{
    TvxrPage* page = GetPage();
    // The page that passes the limit still gets its repeated headers.
    if (page->ToNewPage())
        return false;
    // A MaxPages below 1 means no limit. Otherwise the limit is passed once the printer holds more
    // pages: with MaxPages 2, it is reached at 3 pages.
    return page->MaxPages() >= 1 && page->MaxPages() < page->Printer()->PageCount();
}

// ---- TvxrBand -----------------------------------------------------------------------------------

const ClassInfo& TvxrBand::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxrBand, TvxrCustomBand>(QStringLiteral("TvxrBand"))
                                      .String(QStringLiteral("GroupExpr"), &TvxrBand::GroupExpr, &TvxrBand::SetGroupExpr)
                                      .Build();
    return info;
}

// The band owns its group expression object.
TvxrBand::TvxrBand(TComponent* owner) : TvxrCustomBand(owner), FGroupExpr(std::make_unique<TvxRPNExpr>()) {}

TvxrBand::~TvxrBand() = default;

QString TvxrBand::GroupExpr() const
{
    return FGroupExpr->Expression();
}

void TvxrBand::SetGroupExpr(const QString& value)
{
    FGroupExpr->SetExpression(value);
}

void TvxrBand::Prepare()
{
    TvxrCustomBand::Prepare();
    if (GroupExpr().isEmpty())
        return;
    TvxrReport* report = Report();
    // The expression is compiled only when it has text, against the report's environment and
    // variable resolver.
    FGroupExpr->SetEnvironment(report->ExprEnvironment());
    FGroupExpr->SetOnGetVariable(report->VariableResolver());
    FGroupExpr->Compile();
}

void TvxrBand::CheckStructure()
{
    TvxrCustomBand::CheckStructure();
    // A group band without an expression throws here, rather than being reported through
    // ReportError like the other structure errors.
    if (BandType() == btGroup && GroupExpr().isEmpty())
        throw Exception(GroupExprMissing());
}

QString TvxrBand::GroupValueText()
{
    if (GroupExpr().isEmpty())
        throw Exception(GroupExprMissing());
    // The expression is evaluated anew on each call. The passes compare its text against the value
    // taken at their first record.
    return VarToStr(FGroupExpr->Evaluate());
}

void TvxrBand::DoPrint(int offsetX, int offsetY)
{
    if (MaxPagesReached())
        return;
    // The band type is changed for good, so every later print of this band runs as btLoop.
    if (BandType() == btConditionalLoop)
        SetBandType(btLoop);
    if (HasChildBands())
        PrintBandsPass(offsetX, offsetY);
    else
        PrintObjectsPass(offsetX, offsetY);
}

void TvxrBand::PrintBandsPass(int offsetX, int offsetY)
{
    TvxrPage* page = GetPage();
    // While this pass runs, a header or footer that prints on every page sits on the page's repeat
    // lists, so new pages repeat it. They are popped in reverse order at the end.
    RepeatPush header(page->RepeatHeaders(), HeaderBand());
    RepeatPush footer(page->RepeatFooters(), FooterBand());

    // One record (or group) of a loop: print the content once.
    const auto printRecord = [&](bool accumulate, bool count) {
        // A record whose OnPrint disables the band is skipped, but the loop still advances the
        // dataset.
        if (!DoOnPrint())
            return;
        // offsetY is passed as the extra height that must fit.
        CheckPageBreak(offsetY);
        if (accumulate)
            AccumulateRegistered();
        PrintContent(offsetX, offsetY);
        DoOnPrinted();
        if (count)
            ++FDetailNumber;
    };

    switch (BandType()) {
    case btLoop:
    case btConditionalLoop: {
        // Detail numbering restarts at 1 on every pass.
        FDetailNumber = 1;
        TvxrDataset* d = BandDataset();
        while (!d->Eof()) {
            if (MaxPagesReached())
                return;
            printRecord(true, true);
            d->Next();
        }
        AdvanceY();
        break;
    }
    case btGroup: {
        FDetailNumber = 1;
        TvxrDataset* d = BandDataset();
        // The value is taken from the first record. For the values A, A, B, two records print and
        // the loop stops on B, leaving the dataset there for the next pass.
        const QString first = d->Eof() ? QString() : GroupValueText();
        while (!d->Eof()) {
            if (MaxPagesReached())
                return;
            printRecord(true, true);
            d->Next();
            if (d->Eof() || GroupValueText() != first)
                break;
        }
        AdvanceY();
        break;
    }
    case btGroupBase: {
        TvxrDataset* d = BandDataset();
        TvxrReport* report = Report();
        const bool hasExpr = !GroupExpr().isEmpty();
        // A group-base band does not move the dataset itself; the group bands inside it do. Each
        // round prints all children once.
        const QString first = hasExpr && !d->Eof() ? GroupValueText() : QString();
        while (!d->Eof()) {
            if (MaxPagesReached())
                return;
            // The move counts before and after the round show whether the children advanced the
            // dataset.
            const uint64_t moves = report->DatasetMoveCount(d->Name());
            printRecord(false, false);
            // A pass that did not move the dataset would repeat for ever.
            if (report->DatasetMoveCount(d->Name()) == moves)
                break;
            if (hasExpr && !d->Eof() && GroupValueText() != first)
                break;
        }
        AdvanceY();
        break;
    }
    case btOnce:
    case btHeader:
    case btFooter:
        if (DoOnPrint()) {
            CheckPageBreak(offsetY);
            // The footer's Y position is set so its child bands' total height ends at the bottom
            // margin.
            if (BandType() == btFooter && AlignToBottom())
                page->SetYPos(page->PageHeight() - page->BottomMargin() - TotalHeight());
            PrintContent(offsetX, offsetY);
            DoOnPrinted();
            AdvanceY();
        }
        break;
    }
    // The footer is popped before the header, the reverse of the pushes.
    footer.Pop();
    header.Pop();
}

void TvxrBand::PrintObjectsPass(int offsetX, int offsetY)
{
    switch (BandType()) {
    case btLoop:
    case btConditionalLoop:
        PrintRows(offsetX, offsetY, false);
        break;
    case btGroup:
        if (GroupExpr().isEmpty())
            throw Exception(GroupExprMissing());
        PrintRows(offsetX, offsetY, true);
        break;
    case btOnce:
    case btHeader:
    case btFooter: {
        // The work height is reset each time, because sizing objects may have changed it on the
        // last print.
        SetWorkHeight(MMHeight());
        if (!DoOnPrint())
            break;
        CheckPageBreak(offsetY);
        // Checked again because CheckPageBreak may just have opened a page beyond the limit.
        if (MaxPagesReached())
            break;
        if (BandType() == btFooter && AlignToBottom()) {
            TvxrPage* page = GetPage();
            page->SetYPos(page->PageHeight() - page->BottomMargin() - TotalHeight());
        }
        // The background is drawn before the content and the frame after it, so the frame lies on
        // top.
        DrawBackground();
        PrintContent(offsetX, offsetY);
        DoOnPrinted();
        DrawFrame();
        AdvanceY();
        break;
    }
    case btGroupBase:
        break;   // rejected by the structure check
    }
}

void TvxrBand::PrintRows(int offsetX, int offsetY, bool group)
{
    TvxrPage* page = GetPage();
    TvxrReport* report = Report();
    FDetailNumber = 1;
    TvxrDataset* d = BandDataset();
    // The group value is taken once, from the first record of the pass.
    const QString first = group && !d->Eof() ? GroupValueText() : QString();
    bool holds = true;
    while (holds && !d->Eof() && !MaxPagesReached()) {
        // Each row starts at the designed height, which AdvanceY then uses, including for the
        // skipped rows.
        SetWorkHeight(MMHeight());
        CheckPageBreak(offsetY);
        // The page this row would start lies beyond the limit.
        if (MaxPagesReached())
            return;
        const int columns = Columns();
        if (columns <= 0)
            throw Exception(QStringLiteral("Band ") + Name() + QStringLiteral(" has no columns."));
        // Integer division: a width of 190 with 3 columns gives 63 per column, leaving 1 unused.
        const int columnWidth = page->PrintableWidth() / columns;
        int column = 0;
        if (!group) {
            // The user is asked once per run, since ResetRunState clears the flag. FirstLabel is
            // set to 0 first, so no answer means printing starts at the first label.
            if (FirstLabelQuestion() && !FFirstLabelAsked) {
                FFirstLabelAsked = true;
                SetFirstLabel(0);
                report->DoUserInput(this, 1);
            }
            if (FirstLabel() > 0) {
                // Example: FirstLabel 8 with 3 columns skips 7 / 3 = 2 rows and starts at column 7
                // % 3 = 1, which is the 8th label. Resetting to 0 limits this to the first row.
                const int emptyRows = (FirstLabel() - 1) / columns;
                for (int i = 0; i < emptyRows; ++i)
                    AdvanceY();
                column = (FirstLabel() - 1) % columns;
                SetFirstLabel(0);
            }
        }
        DrawBackground();
        // Columns fill from left to right. A record whose OnPrint disables the band uses up a
        // record but not a column.
        while (column < columns) {
            if (DoOnPrint()) {
                AccumulateRegistered();
                PrintContent(offsetX + columnWidth * column, offsetY);
                DoOnPrinted();
                ++FDetailNumber;
                ++column;
            }
            d->Next();
            if (d->Eof())
                break;
            // A change of group value ends this row and, through holds, every following row.
            if (group && GroupValueText() != first) {
                holds = false;
                break;
            }
        }
        // The frame and the Y advance follow each row, including a row cut short by the end of the
        // data.
        DrawFrame();
        AdvanceY();
    }
}
