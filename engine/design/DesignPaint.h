#pragma once
// Design looks: how the page, the bands and the printable objects show
// themselves on the design surface. Each report class has a painter that
// draws the control's look in its own client pixels (0, 0, Width, Height)
// at the screen resolution of the design surface (ScreenPixelsPerInch) on a
// platform canvas; the surface's view widgets paint through PaintDesignLook.
// A class without a painter of its own uses the nearest registered base's.

#include "engine/report/ReportTypes.h"
#include "platform/graphics/Graphics.h"

class ClassInfo;
class QPainter;
class TCanvas;
class TControl;
class TPen;
struct TRect;

using TDesignPainter = void (*)(TControl& control, TCanvas& canvas);

// Colours of the design looks.
inline constexpr TColor kDesignColor = clSilver;
inline constexpr TColor kDesignGridColor = 14474460;

// Registers the painter of a class (replacing an earlier one).
void RegisterDesignLook(const ClassInfo& aClass, TDesignPainter painter);
// The painter of the control's class or its nearest registered base;
// nullptr when none.
TDesignPainter FindDesignLook(const TControl& control);
// Paints the control's look; nothing without a painter.
void PaintDesignLook(TControl& control, TCanvas& canvas);
// The same on a painter (a widget or an image): a canvas at the design
// surface's resolution over the painter's current transform.
void PaintDesignLook(TControl& control, QPainter& painter);

// An L-shaped 5-pixel mark in every corner of rect, with a solid 1-pixel
// pen in the design colour.
void DrawSelectionCorners(TCanvas& canvas, const TRect& rect);
// The sides of frame along rect with pen (its width, colour and style);
// the right and bottom edges lie the pen's width inside rect.
void DrawFrameLines(TCanvas& canvas, const TRect& rect, TFrameBorder frame, const TPen& pen);

// Registers the looks of the page, bands and every report object class of
// this program; idempotent. PaintDesignLook calls it.
void InitDesignLooks();
