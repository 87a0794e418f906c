#pragma once
// How deep a picture's saved states go. Each state kept holds a copy of the
// drawing state, so at most kMaxKept are kept; deeper saves are only counted,
// and a restore leaves the counted ones first, as they were the deepest.

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

class TSavedStateDepth
{
public:
    static constexpr size_t kMaxKept = 4096;

    // Whether a save on top of `kept` states is kept; the first one ignored
    // in a picture says so in problems.
    bool Save(size_t kept, QStringList* problems)
    {
        if (kept < kMaxKept)
            return true;
        ++FIgnored;
        if (!FSaidIgnored && problems)
            *problems << QStringLiteral("Saved states deeper than %1 were ignored").arg(kMaxKept);
        FSaidIgnored = true;
        return false;
    }

    // The kept states a restore of `relative` levels (negative) leaves, of
    // `kept`; 0 when it leaves none of them. Going back further than all that
    // was saved, or forward, changes nothing.
    size_t Restore(int64_t relative, size_t kept)
    {
        if (relative >= 0 || -relative > FIgnored + int64_t(kept))
            return 0;
        const int64_t ignoredLeft = std::min(FIgnored, -relative);
        FIgnored -= ignoredLeft;
        return size_t(-relative - ignoredLeft);
    }

    // All states saved and not yet restored, the ignored ones too.
    int64_t Depth(size_t kept) const { return FIgnored + int64_t(kept); }

private:
    int64_t FIgnored = 0;       // saves beyond the depth kept, not yet restored
    bool FSaidIgnored = false;  // said once a picture
};
