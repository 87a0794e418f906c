#pragma once
// Layout of the design surface: where a container's bands go. Bands are
// aligned to the top of their container: stacked from the top of its client
// area in the order of their Top, each as wide as the client area. A page's
// client area is the page less its four margins, so its bands lie inside
// the margins; a band's or a frame's client area is all of it.

#include <QRect>

class TControl;
class TWinControl;

// The client area in which the container aligns its bands, in its pixels.
QRect DesignClientRect(const TWinControl& container);

// Stacks the top-aligned children of container. A child whose Top equals
// another's goes first when it is moved (the control just dropped or
// resized), so a band dropped on another's position takes it.
void AlignDesignControls(TWinControl& container, const TControl* moved = nullptr);

// AlignDesignControls of container and of every container inside it.
void AlignDesignTree(TWinControl& container);
