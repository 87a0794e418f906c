#pragma once
// The registrations of the standard property editors, made once before the
// registry takes its first entry from anyone else: Int64, TCaption,
// component references, TModalResult, TColor, fonts, TDate, TShortCut,
// TFontName, TFontCharset, TTabOrder, TTime, TDateTime, TComponentName,
// TCursor, TBrushStyle, TPenStyle, collections, menu items, string lists.
// The process-wide event bindings (TMethods) exist before them.

void RegisterStandardPropertyEditors();
