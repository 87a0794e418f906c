#pragma once
// TvxrFont: the font of every report object. It stores its size in points
// (Size) rather than in pixels, so a page text does not depend on the
// resolution of the screen it was designed on.

#include "platform/graphics/Graphics.h"

class TvxrFont : public TFont
{
    LM_CLASS(TvxrFont)
public:
    TvxrFont() = default;
};
