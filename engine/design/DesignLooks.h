#pragma once
// The design looks of the report classes built into this program, and the
// small canvas steps they share. RegisterBuiltInDesignLooks is called once
// by InitDesignLooks.

class TCanvas;
class TFont;
class TControl;
class QString;

void RegisterBuiltInDesignLooks();

// The canvas takes font at the design surface's resolution (sizes stay in
// points).
void SelectScreenFont(TCanvas& canvas, const TFont& font);
// text centred in the control's client area, with the canvas's font.
void DrawCentredText(TCanvas& canvas, const TControl& control, const QString& text);
