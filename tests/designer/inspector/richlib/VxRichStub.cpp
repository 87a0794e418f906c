// A stand-in for the outside rich-text editor: it "accepts" every text
// except one holding "decline", answers the text with " [edited]" added and
// counts how often it was started and finished.

#include <cstdint>
#include <cstring>
#include <string>

#define VXRICH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_text;
int g_inits = 0;
int g_finishes = 0;
} // namespace

VXRICH_EXPORT void InitRichEditor(std::uintptr_t)
{
    ++g_inits;
}

VXRICH_EXPORT int RichEditor(const char* text, int size)
{
    g_text.assign(text, std::size_t(size));
    if (g_text.find("decline") != std::string::npos)
        return 0;
    g_text += " [edited]";
    return 1;
}

VXRICH_EXPORT int GetRichText(char* buffer)
{
    if (buffer)
        std::memcpy(buffer, g_text.data(), g_text.size());
    return int(g_text.size());
}

VXRICH_EXPORT void FinishRichEdit()
{
    ++g_finishes;
}

// For the tests only: how often the editor was started and finished.
VXRICH_EXPORT int VxRichStubInits()
{
    return g_inits;
}

VXRICH_EXPORT int VxRichStubFinishes()
{
    return g_finishes;
}
