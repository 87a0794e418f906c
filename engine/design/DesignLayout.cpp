#include "engine/design/DesignLayout.h"

#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/ReportUnits.h"
#include "platform/classes/Controls.h"

#include <algorithm>
#include <vector>

namespace {

// Aligning sets bounds, which observers answer by aligning again.
int gAlignDepth = 0;

} // namespace

namespace {

// A band of no height on the surface: its strip (name, level, collapse
// button) on top, its nested bands below it.
bool ShownAsStrip(const TControl& control)
{
    return control.Height() <= 0 && ObjectCast<TvxrCustomBand>(&control);
}

} // namespace

int DesignHeight(const TControl& control)
{
    if (!ShownAsStrip(control))
        return control.Height();
    int nested = 0;
    if (const auto* container = ObjectCast<TWinControl>(&control))
        for (int i = 0; i < container->ControlCount(); ++i) {
            const TControl* c = container->Controls(i);
            if (c->Align() == alTop && c->Visible())
                nested += DesignHeight(*c);
        }
    return kBandStripHeight + nested;
}

int DesignTitleBottom(const TControl& control)
{
    return ShownAsStrip(control) ? kBandStripHeight : control.Height();
}

QRect DesignClientRect(const TWinControl& container)
{
    if (ShownAsStrip(container))
        return QRect(0, kBandStripHeight, container.ClientWidth(), DesignHeight(container) - kBandStripHeight);
    QRect r(0, 0, container.ClientWidth(), container.ClientHeight());
    if (const auto* page = ObjectCast<TvxrPage>(&container))
        r.adjust(MMToScreenPix(page->LeftMargin()), MMToScreenPix(page->TopMargin()),
                 -MMToScreenPix(page->RightMargin()), -MMToScreenPix(page->BottomMargin()));
    return r;
}

namespace {

void AlignLevel(TWinControl& container, const TControl* moved);

// A band whose width changed lays out its nested bands at once: the
// notifications of their bounds come while aligning, when they are ignored.
void AlignNestedOf(TControl& band, int widthBefore)
{
    if (band.Width() == widthBefore)
        return;
    if (auto* nested = ObjectCast<TWinControl>(&band))
        AlignLevel(*nested, nullptr);
}

void AlignLevel(TWinControl& container, const TControl* moved)
{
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
    for (const Entry& e : bands) {
        const int widthBefore = e.control->Width();
        e.control->SetBounds(client.left(), y, std::max(0, client.width()), e.control->Height());
        AlignNestedOf(*e.control, widthBefore);
        y += DesignHeight(*e.control);
    }
}

} // namespace

void AlignDesignControls(TWinControl& container, const TControl* moved)
{
    if (gAlignDepth > 0)
        return;
    ++gAlignDepth;
    try {
        AlignLevel(container, moved);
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
