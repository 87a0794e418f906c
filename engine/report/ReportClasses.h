#pragma once
// The registry of report object classes: the designer's palette builds its
// buttons from it and the script import loops call each entry's declaration
// procedures. The entries keep a fixed order; a class that comes later than
// the registry itself fills its reserved entry in place.

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class ClassInfo;
class TScriptCompiler;
class TScriptExec;
class TStrings;

// Compile-time declarations of a class for scripts: exactly one of the
// compiler and the completion table is given.
using TReportCompileProc = void (*)(TScriptCompiler* compiler, TStrings* completionTable);
// Run-time bindings of a class for scripts.
using TReportRunProc = void (*)(TScriptExec& exec);

class TvxrClass
{
public:
    explicit TvxrClass(QString className) : FClassName(std::move(className)) {}

    const QString& ClassName() const { return FClassName; }
    // The class metadata; nullptr for an entry reserved for a class that
    // is not built into this program yet (it cannot be created from text).
    const ClassInfo* Class() const { return FClass; }
    bool HasBitmap() const { return FHasBitmap; }
    // The palette bitmap; null when HasBitmap is False or no image of that
    // resource name is compiled in.
    const QImage& Bitmap() const { return FBitmap; }
    TReportCompileProc CompileProc() const { return FCompileProc; }
    TReportRunProc RunProc() const { return FRunProc; }

private:
    friend void RegisterReportClass(const ClassInfo&, bool, const QString&, TReportCompileProc, TReportRunProc);
    friend bool SetReportClassScriptProcs(const QString&, TReportCompileProc, TReportRunProc);
    friend class ReportClassTable;
    QString FClassName;
    const ClassInfo* FClass = nullptr;
    bool FHasBitmap = false;
    QImage FBitmap;
    TReportCompileProc FCompileProc = nullptr;
    TReportRunProc FRunProc = nullptr;
};

// The process-wide list, in registry order. The first call registers the
// report classes (page, band, frame, labels, memo, rich text, shape,
// picture, data-field objects, barcode, chart), in that order.
const std::vector<std::unique_ptr<TvxrClass>>& ReportClasses();

// The entry of a class name (case-insensitive); nullptr when none.
const TvxrClass* FindReportClass(const QString& className);

// Registers AClass with the class registry (so component text can create
// it) and enters it in ReportClasses: into the entry of that name when the
// registry holds one (reserved, or the class registered before), else
// appended. With withBitmap the entry
// has a palette bitmap, read from the compiled-in image of resourceName
// (":/palette/<name>.bmp" or ".png", the name in any case).
void RegisterReportClass(const ClassInfo& aClass, bool withBitmap, const QString& resourceName,
                         TReportCompileProc compileProc, TReportRunProc runProc);

// Gives the entry of a class name (reserved or filled) its script
// procedures: the script bindings fill the entries this way, also those of
// classes not built yet. False when the registry has no such entry.
bool SetReportClassScriptProcs(const QString& className, TReportCompileProc compileProc, TReportRunProc runProc);

// Makes sure the report classes and their types are registered; the
// report's constructor calls it.
void InitReportClasses();
