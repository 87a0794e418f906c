#pragma once
// The question a click on a PDF field in the preview asks: the field's text
// in an editor. The window target installs the dialog; without it (headless
// runs) a click changes nothing.

#include "platform/classes/Alignment.h"

#include <QString>

#include <functional>

// Shows text for editing (with the field's word wrap and alignment); true
// when the user confirmed, text then holds the new text.
using TPdfEditTextPrompt = std::function<bool(QString& text, bool wordWrap, TAlignment alignment)>;

void SetPdfEditTextPrompt(TPdfEditTextPrompt prompt);
TPdfEditTextPrompt PdfEditTextPrompt();
