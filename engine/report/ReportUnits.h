#pragma once
// Conversions between layout units (0.1 mm, 254 per inch) and the screen
// pixels of the design surface. Rounding is to nearest, ties to even.

// Screen resolution used for design-time pixel bounds; 96 unless a program
// sets the real one before it loads reports.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int dpi);

int MMToScreenPix(int mm);
int ScreenPixToMM(int pixels);

// round(value * numerator / denominator) with ties to even, exact for
// denominator > 0.
int MulDivHalfEven(int value, int numerator, int denominator);
