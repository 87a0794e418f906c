#pragma once
// The PoDoFo half of the PDF adapter: opens a finished PDF for an
// incremental update, sets the document information and adds the text
// fields with their appearances, and appends the update to the same file.

#include "platform/pdf/PdfDocument.h"

#include <vector>

// Raises EPdfDocumentError with PoDoFo's description when the update fails.
void UpdatePdfFile(const QString& fileName, const TPdfInfo& info,
                   const std::vector<TPdfDocument::TPlacedField>& fields);
