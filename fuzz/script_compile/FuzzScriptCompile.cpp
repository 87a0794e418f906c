// Compiles arbitrary text with the standard libraries declared.

#include "platform/script/Script.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    TScriptCompiler c;
    RegisterScriptStandardLibraries(c);
    c.Compile(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
