#pragma once
// What the designer's data dialogs edit: the report being designed, and
// the hook that marks the design modified (the report designer's Modified
// flag in the designer program).

#include <functional>

class TvxrReport;
class TLumariReport;

struct TDesignTarget
{
    TvxrReport* Report = nullptr;
    std::function<void()> Modified;

    void SetModified() const
    {
        if (Modified)
            Modified();
    }
    // The report as a query-bound report; raises when it is none.
    TLumariReport* LumariReport() const;
};
