#pragma once
// Text helpers shared by the report objects: a value as text with a mask,
// and one line spread over a rectangle's width.

#include "platform/values/Variant.h"

#include <QString>

#include <exception>

class TCanvas;
struct TRect;

// The text of a value: numbers with a mask through FormatFloat, dates with
// the mask or the short date format, other values (text, Boolean) read as
// a number or a date-time first when a mask is given; Null counts as 0.
QString FormatVariant(const QString& mask, const Variant& value);

// The message of an exception, as a field or expression failure prints it.
QString ExceptionText(const std::exception& e);

// One line spread over the rectangle's width: the spare width goes into the
// gaps between words, the remainder of the division into the last gap.
void DrawJustifiedText(TCanvas& canvas, const QString& text, const TRect& rect);
