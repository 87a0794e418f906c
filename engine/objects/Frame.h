#pragma once
// TvxrFrame: groups objects or bands and prints them at the frame's own
// position, once per print of its band. Bands inside a frame print one below
// the other from the frame's top without moving the page's print position.

#include "engine/objects/Printable.h"
#include "engine/report/ReportTypes.h"

#include <vector>

class TvxrFrame : public TvxrPrintable
{
    LM_CLASS(TvxrFrame)
public:
    explicit TvxrFrame(TComponent* owner);

    TSortOrder Sort() const { return FSort; }
    void SetSort(TSortOrder value) { FSort = value; }

    // The frame's bands, or its objects in Sort order (filled by Prepare).
    const std::vector<TControl*>& Children() const { return FChildren; }
    bool HasBands() const { return FHasBands; }

    void Prepare() override;
    void Print(int offsetX, int offsetY) override;
    void DeclareScriptVariable(TScriptEngine* script) override;
    void BindScriptVariable(TScriptEngine* script) override;

private:
    TSortOrder FSort = soTopLeft;
    std::vector<TControl*> FChildren;
    bool FHasBands = false;
};
