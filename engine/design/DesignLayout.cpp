#include "engine/design/DesignLayout.h"

#include "engine/report/Page.h"
#include "engine/report/ReportUnits.h"
#include "platform/classes/Controls.h"

#include <algorithm>
#include <vector>

namespace {

// Aligning sets bounds, which observers answer by aligning again.
int gAlignDepth = 0;

} // namespace

QRect DesignClientRect(const TWinControl& container)
{
    QRect r(0, 0, container.ClientWidth(), container.ClientHeight());
    if (const auto* page = ObjectCast<TvxrPage>(&container))
        r.adjust(MMToScreenPix(page->LeftMargin()), MMToScreenPix(page->TopMargin()),
                 -MMToScreenPix(page->RightMargin()), -MMToScreenPix(page->BottomMargin()));
    return r;
}

void AlignDesignControls(TWinControl& container, const TControl* moved)
{
    if (gAlignDepth > 0)
        return;
    struct Entry
    {
        TControl* control;
        int index;
    };
    std::vector<Entry> bands;
    for (int i = 0; i < container.ControlCount(); ++i) {
        TControl* c = container.Controls(i);
        if (c->Align() == alTop && c->Visible())
            bands.push_back({c, i});
    }
    if (bands.empty())
        return;
    std::stable_sort(bands.begin(), bands.end(), [moved](const Entry& a, const Entry& b) {
        if (a.control->Top() != b.control->Top())
            return a.control->Top() < b.control->Top();
        return a.control == moved && b.control != moved;
    });
    const QRect client = DesignClientRect(container);
    int y = client.top();
    ++gAlignDepth;
    try {
        for (const Entry& e : bands) {
            e.control->SetBounds(client.left(), y, std::max(0, client.width()), e.control->Height());
            y += e.control->Height();
        }
    } catch (...) {
        --gAlignDepth;
        throw;
    }
    --gAlignDepth;
}

void AlignDesignTree(TWinControl& container)
{
    AlignDesignControls(container);
    for (int i = 0; i < container.ControlCount(); ++i)
        if (auto* w = ObjectCast<TWinControl>(container.Controls(i)))
            AlignDesignTree(*w);
}
