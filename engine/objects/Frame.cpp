#include "engine/objects/Frame.h"

#include "engine/report/Band.h"
#include "engine/report/Page.h"

const ClassInfo& TvxrFrame::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxrFrame, TvxrPrintable>(QStringLiteral("TvxrFrame"))
            .Enumeration(QStringLiteral("Sort"), &TvxrFrame::Sort, &TvxrFrame::SetSort, SortOrderInfo())
            .Integer(QStringLiteral("TabOrder"), &TvxrPrintable::TabOrder, &TvxrPrintable::SetTabOrder)
            .ScriptEvent(QStringLiteral("OnPrint"), &TvxrPrintable::OnPrint, &TvxrPrintable::SetOnPrint)
            .ScriptEvent(QStringLiteral("OnPrinted"), &TvxrPrintable::OnPrinted, &TvxrPrintable::SetOnPrinted)
            .Build();
    return info;
}

TvxrFrame::TvxrFrame(TComponent* owner) : TvxrPrintable(owner) {}

void TvxrFrame::Prepare()
{
    FHasBands = HasChildBands(this);
    if (FHasBands) {
        // Header and footer bands are not singled out: all print in order.
        SortBandsByTop(this, FChildren);
        for (TControl* c : FChildren)
            static_cast<TvxrCustomBand*>(c)->BuildBandTree();
        for (TControl* c : FChildren)
            static_cast<TvxrCustomBand*>(c)->Prepare();
        return;
    }
    SortPrintables(this, FChildren, FSort);
    for (TControl* c : FChildren)
        static_cast<TvxrPrintable*>(c)->Prepare();
}

void TvxrFrame::Print(int offsetX, int offsetY)
{
    if (FHasBands) {
        TvxrPage* page = GetPage();
        const int savedY = page->YPos();
        for (TControl* c : FChildren)
            static_cast<TvxrCustomBand*>(c)->Print(MMLeft(), MMTop());
        page->SetYPos(savedY);
        return;
    }
    // One round: what does not fit is not continued.
    for (TControl* c : FChildren)
        static_cast<TvxrPrintable*>(c)->DoOnPrint();
    for (TControl* c : FChildren)
        static_cast<TvxrPrintable*>(c)->PrepareForPrint();
    for (TControl* c : FChildren) {
        auto* p = static_cast<TvxrPrintable*>(c);
        if (p->Enabled())
            p->Print(offsetX + MMLeft(), offsetY + MMTop());
    }
    for (TControl* c : FChildren)
        static_cast<TvxrPrintable*>(c)->DoOnPrinted();
}

void TvxrFrame::DeclareScriptVariable(TScriptEngine* script)
{
    DeclareAsScriptVariable(script);
}

void TvxrFrame::BindScriptVariable(TScriptEngine* script)
{
    BindAsScriptVariable(script);
}
