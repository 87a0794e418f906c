#pragma once
// Layout of the design surface: where a container's bands go. Bands are
// aligned to the top of their container: stacked from the top of its client
// area in the order of their Top, each as wide as the client area. A page's
// client area is the page less its four margins, so its bands lie inside
// the margins; a band's or a frame's client area is all of it.

#include <QRect>

class TControl;
class TWinControl;

// A band of no height (a group band whose nested bands carry the content)
// still shows on the surface, so it and its nested bands can be reached: as
// a strip this high, with its nested bands stacked below the strip.
inline constexpr int kBandStripHeight = 24;

// The height a control takes on the surface: its Height, or for a band of
// no height its strip and its nested bands.
int DesignHeight(const TControl& control);
// Where the band's name and level line ends: its bottom, or the strip's.
int DesignTitleBottom(const TControl& control);

// The client area in which the container aligns its bands, in its pixels.
QRect DesignClientRect(const TWinControl& container);

// Stacks the top-aligned children of container. A child whose Top equals
// another's goes first when it is moved (the control just dropped or
// resized), so a band dropped on another's position takes it.
void AlignDesignControls(TWinControl& container, const TControl* moved = nullptr);

// AlignDesignControls of container and of every container inside it.
void AlignDesignTree(TWinControl& container);
