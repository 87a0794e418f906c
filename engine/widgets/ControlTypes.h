#pragma once
// Types of control properties shared by engine windows and the controls of
// ui/ (which may not define them for the engine).

// How a bevel or a border line looks: lowered (shadow at top and left),
// raised (the reverse), or not drawn.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
