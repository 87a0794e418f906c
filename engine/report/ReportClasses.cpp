#include "engine/report/ReportClasses.h"

#include "engine/objects/Barcode.h"
#include "engine/objects/Frame.h"
#include "engine/objects/Graph.h"
#include "engine/objects/Memo.h"
#include "engine/objects/Picture.h"
#include "engine/objects/ReportFont.h"
#include "engine/objects/Rich.h"
#include "engine/objects/Shape.h"
#include "engine/objects/TextObjects.h"
#include "engine/pages/Printer.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportTypes.h"
#include "platform/classes/TypeInfo.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The registry in its fixed order; each name reserves its place, and the
// class of a name fills the place when it is registered.
const char* const kReportClassOrder[] = {
    "TvxrPage",   "TvxrBand",  "TvxrFrame",   "TvxrLabel",      "TvxrExprLabel", "TvxrSysLabel",
    "TvxrVarLabel", "TvxrMemo", "TvxrRich",   "TvxrShape",      "TvxrPicture",   "TvxrDBText",
    "TvxrDBMemo", "TvxrDBRich", "TvxrDBPicture", "TvxrBarcode", "TvxrGraph",
};

QImage LoadPaletteBitmap(const QString& resourceName)
{
    for (const QString& name : {resourceName, resourceName.toUpper(), resourceName.toLower()})
        for (const char* ext : {".bmp", ".png"}) {
            const QString path = QStringLiteral(":/palette/") + name + QLatin1String(ext);
            if (QFile::exists(path)) {
                QImage image(path);
                if (!image.isNull())
                    return image;
            }
        }
    return QImage();
}

QRecursiveMutex& registryMutex()
{
    static QRecursiveMutex m;
    return m;
}

} // namespace

class ReportClassTable
{
public:
    static std::vector<std::unique_ptr<TvxrClass>>& Entries()
    {
        static std::vector<std::unique_ptr<TvxrClass>> entries = [] {
            std::vector<std::unique_ptr<TvxrClass>> list;
            for (const char* name : kReportClassOrder)
                list.push_back(std::make_unique<TvxrClass>(QString::fromLatin1(name)));
            return list;
        }();
        return entries;
    }
};

const std::vector<std::unique_ptr<TvxrClass>>& ReportClasses()
{
    InitReportClasses();
    return ReportClassTable::Entries();
}

const TvxrClass* FindReportClass(const QString& className)
{
    for (const auto& entry : ReportClasses())
        if (entry->ClassName().compare(className, Qt::CaseInsensitive) == 0)
            return entry.get();
    return nullptr;
}

void RegisterReportClass(const ClassInfo& aClass, bool withBitmap, const QString& resourceName,
                         TReportCompileProc compileProc, TReportRunProc runProc)
{
    QMutexLocker lock(&registryMutex());
    RegisterClass(aClass);
    auto& entries = ReportClassTable::Entries();
    TvxrClass* entry = nullptr;
    // A reserved entry, or the class's own entry registered again (with its
    // script procedures, say), is filled in place.
    for (auto& e : entries)
        if (e->ClassName().compare(aClass.Name(), Qt::CaseInsensitive) == 0) {
            entry = e.get();
            break;
        }
    if (!entry) {
        entries.push_back(std::make_unique<TvxrClass>(aClass.Name()));
        entry = entries.back().get();
    }
    entry->FClassName = aClass.Name();
    entry->FClass = &aClass;
    entry->FHasBitmap = withBitmap;
    entry->FBitmap = withBitmap ? LoadPaletteBitmap(resourceName) : QImage();
    entry->FCompileProc = compileProc;
    entry->FRunProc = runProc;
}

bool SetReportClassScriptProcs(const QString& className, TReportCompileProc compileProc, TReportRunProc runProc)
{
    InitReportClasses();
    QMutexLocker lock(&registryMutex());
    for (auto& e : ReportClassTable::Entries())
        if (e->ClassName().compare(className, Qt::CaseInsensitive) == 0) {
            e->FCompileProc = compileProc;
            e->FRunProc = runProc;
            return true;
        }
    return false;
}

namespace {

// Pictures, shapes, barcodes and frames, with the enumerations they store.
void RegisterGraphicObjectClasses()
{
    for (const EnumInfo* e : {&ShapeTypeInfo(), &ArrowTypeInfo(), &AspectRatioInfo()})
        RegisterEnumType(*e);
    RegisterBarcodeTypes();
    RegisterReportClass(TvxrFrame::StaticClassInfo(), true, QStringLiteral("TVXRFRAME"), nullptr, nullptr);
    RegisterReportClass(TvxrShape::StaticClassInfo(), true, QStringLiteral("TVXRSHAPE"), nullptr, nullptr);
    RegisterReportClass(TvxrPicture::StaticClassInfo(), true, QStringLiteral("TVXRPICTURE"), nullptr, nullptr);
    RegisterReportClass(TvxrDBPicture::StaticClassInfo(), true, QStringLiteral("TVXRDBPICTURE"), nullptr, nullptr);
    RegisterReportClass(TvxrBarcode::StaticClassInfo(), true, QStringLiteral("TVXRBARCODE"), nullptr, nullptr);
}

} // namespace

void InitReportClasses()
{
    static const bool done = [] {
        QMutexLocker lock(&registryMutex());
        RegisterControlTypes();
        RegisterReportTypes();
        RegisterClass(TvxrFont::StaticClassInfo());
        RegisterClass(TvxrPageForm::StaticClassInfo());
        // Scripts reach the page store's published properties by its class.
        RegisterClass(TvxPrinter::StaticClassInfo());
        RegisterReportClass(TvxrPage::StaticClassInfo(), false, QString(), nullptr, nullptr);
        RegisterReportClass(TvxrBand::StaticClassInfo(), true, QStringLiteral("TVXRBAND"), nullptr, nullptr);
        RegisterReportClass(TvxrLabel::StaticClassInfo(), true, QStringLiteral("TVXRLABEL"), nullptr, nullptr);
        RegisterReportClass(TvxrExprLabel::StaticClassInfo(), true, QStringLiteral("TVXREXPRLABEL"), nullptr,
                            nullptr);
        RegisterReportClass(TvxrSysLabel::StaticClassInfo(), true, QStringLiteral("TVXRSYSLABEL"), nullptr, nullptr);
        RegisterReportClass(TvxrVarLabel::StaticClassInfo(), true, QStringLiteral("TVXRVARLABEL"), nullptr, nullptr);
        RegisterReportClass(TvxrMemo::StaticClassInfo(), true, QStringLiteral("TVXRMEMO"), nullptr, nullptr);
        RegisterReportClass(TvxrRich::StaticClassInfo(), true, QStringLiteral("TVXRRICH"), nullptr, nullptr);
        RegisterReportClass(TvxrDBText::StaticClassInfo(), true, QStringLiteral("TVXRDBTEXT"), nullptr, nullptr);
        RegisterReportClass(TvxrDBMemo::StaticClassInfo(), true, QStringLiteral("TVXRDBMEMO"), nullptr, nullptr);
        RegisterReportClass(TvxrDBRich::StaticClassInfo(), true, QStringLiteral("TVXRDBRICH"), nullptr, nullptr);
        RegisterGraphicObjectClasses();
        RegisterGraphClasses();
        RegisterReportClass(TvxrGraph::StaticClassInfo(), true, QStringLiteral("TVXRGRAPH"), nullptr, nullptr);
        // The chart kit's class, after the list and without an entry.
        RegisterClass(TChart::StaticClassInfo());
        return true;
    }();
    (void)done;
}
