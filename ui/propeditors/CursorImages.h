#pragma once
// Pictures of the platform's cursors (crArrow, crIBeam, crHourGlass...) for
// the cursor property's value list. Qt gives no pictures of its cursor
// shapes, so these are drawn here: black shapes with a white outline on a
// transparent 32 x 32 image, the size of a system cursor.

#include <QImage>

constexpr int kSystemCursorWidth = 32;
constexpr int kSystemCursorHeight = 32;

// The picture of a TCursor value; an empty (transparent) one for crNone and
// for values without a picture.
QImage CursorImage(int cursor);
