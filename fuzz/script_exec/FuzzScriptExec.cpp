// Compiles arbitrary text with the standard libraries declared and runs
// what compiles (the main block and the first procedures) under a step
// limit, so that faults of the run, not only of the compiler, are found.
// File access of the standard classes is replaced by natives that refuse,
// so a fuzzed script cannot touch the disk.

#include "platform/core/Exceptions.h"
#include "platform/script/Script.h"

#include <cstddef>
#include <cstdint>

namespace {
void Refuse(TScriptCall&)
{
    throw EInOutError(QStringLiteral("File access is disabled"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    TScriptCompiler c;
    RegisterScriptStandardLibraries(c);
    for (const char* cls : {"TStrings", "TPicture", "TGraphic"}) {
        TScriptClass* k = c.FindClass(QString::fromLatin1(cls));
        k->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: String);"), Refuse);
        k->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: String);"), Refuse);
    }
    QString out;
    c.AddFunction(QStringLiteral("procedure WriteLn(const S: Variant);"), [&out](TScriptCall& call) {
        if (out.size() < 4096)
            out += call.Arg(0).toString();
    });
    if (!c.Compile(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    TScriptExec x(c.Program());
    x.SetStepLimit(20000);
    x.SetMaxCallDepth(500);
    x.RunMain();
    for (int i = 1; i < 4; ++i)
        x.CallProc(x.ProcName(i));
    return 0;
}
