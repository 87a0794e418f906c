#include "engine/output/PdfEditPrompt.h"

#include <mutex>

namespace {
std::mutex gLock;
TPdfEditTextPrompt& Slot()
{
    static TPdfEditTextPrompt prompt;
    return prompt;
}
} // namespace

void SetPdfEditTextPrompt(TPdfEditTextPrompt prompt)
{
    std::lock_guard<std::mutex> lock(gLock);
    Slot() = std::move(prompt);
}

TPdfEditTextPrompt PdfEditTextPrompt()
{
    std::lock_guard<std::mutex> lock(gLock);
    return Slot();
}
