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

// A field's text with UTF-8 encoding: UTF-8 bytes that were read as text of
// the code page are decoded again. Text that arrived decoded (not all of it
// code-page text, or its code-page bytes no UTF-8) comes back as it is.
QString TextDecodedFromUtf8(const QString& text);

// The message of an exception, as a field or expression failure prints it.
QString ExceptionText(const std::exception& e);

// One line spread over the rectangle's width: the spare width goes into the
// gaps between words, the remainder of the division into the last gap.
void DrawJustifiedText(TCanvas& canvas, const QString& text, const TRect& rect);
