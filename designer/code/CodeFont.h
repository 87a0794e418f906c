#pragma once
// The font of the script code: Courier New, 17 pixels high (Liberation Mono,
// its metric twin, where Courier New is not installed). The code window, the
// Evaluate window and the Insert dialog's expression share it.

#include <QFont>

class QsciScintilla;
class QWidget;

QFont CodeTextFont();
// The same font in points for a QScintilla editor, which sizes its styles in
// points only (a font set in pixels comes out a few pixels high).
QFont CodeTextPointFont(const QWidget* on);
// Sizes the line-number margin for the editor's line count and font.
void FitLineNumberMargin(QsciScintilla* editor);
