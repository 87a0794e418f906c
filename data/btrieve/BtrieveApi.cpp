#include "data/btrieve/BtrieveApi.h"

#include "platform/btrieve/BtrieveEntry.h"
#include "platform/core/GuardedValue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <mutex>

namespace {

const QString kDefaultLibrary = QStringLiteral("WBTRV32");

// The client library, loaded on demand through QLibrary.
class TBtrieveLibrary : public TBtrieveEntryPoints
{
public:
    int16_t Load() override
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (FCall)
            return btr::stOk;
        for (const QString& candidate : Candidates()) {
            auto library = std::make_unique<QLibrary>(candidate);
            if (!library->load())
                continue;
            auto call = reinterpret_cast<BtrCallFn>(library->resolve("BTRCALL"));
            auto callId = reinterpret_cast<BtrCallIdFn>(library->resolve("BTRCALLID"));
            // Looked up and kept, as the vendor's clients do; never called.
            FCallBack = reinterpret_cast<BtrCallBackFn>(library->resolve("BTRCALLBACK"));
            if (!call || !callId) {
                library->unload();
                continue;
            }
            FLibrary = std::move(library);
            FCall = call;
            FCallId = callId;
            return btr::stOk;
        }
        return btr::stRecordManagerInactive;
    }
    bool Loaded() const override
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FCall != nullptr;
    }
    int16_t Call(uint16_t op, void* pos, void* data, uint32_t* len, void* key, uint8_t keyLength,
                 int8_t keyNumber) override
    {
        return FCall(op, pos, data, len, key, keyLength, keyNumber);
    }
    int16_t CallId(uint16_t op, void* pos, void* data, uint32_t* len, void* key, uint8_t keyLength, int8_t keyNumber,
                   uint8_t* clientId) override
    {
        return FCallId(op, pos, data, len, key, keyLength, keyNumber, clientId);
    }
    void Unload() override
    {
        std::lock_guard<std::mutex> guard(FLock);
        FCall = nullptr;
        FCallId = nullptr;
        FCallBack = nullptr;
        if (FLibrary)
            FLibrary->unload();
        FLibrary.reset();
    }
    QString Path() const
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FLibrary ? FLibrary->fileName() : QString();
    }
    QFunctionPointer Resolve(const char* symbol) const
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FLibrary ? FLibrary->resolve(symbol) : nullptr;
    }

private:
    mutable std::mutex FLock;
    std::unique_ptr<QLibrary> FLibrary;
    BtrCallFn FCall = nullptr;
    BtrCallIdFn FCallId = nullptr;
    BtrCallBackFn FCallBack = nullptr;

    // The program's folder first (the library ships beside the programs),
    // then the library path.
    static QStringList Candidates()
    {
        const QString name = BtrieveLibraryName();
        if (name.contains(QLatin1Char('/')))
            return {name};
        QStringList list;
        if (QCoreApplication::instance()) {
            const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
            const QStringList files = {QString(QStringLiteral("lib") + name + QStringLiteral(".so")), name};
            for (const QString& file : files)
                if (QFileInfo(folder + file).isFile())
                    list << folder + file;
        }
        list << name;
        return list;
    }
};

TBtrieveLibrary& Library()
{
    static TBtrieveLibrary library;
    return library;
}

TGuardedValue<QString>& LibrarySetting()
{
    static TGuardedValue<QString> setting;
    return setting;
}

std::unique_ptr<TBtrieveEntryPoints>& Replacement()
{
    static std::unique_ptr<TBtrieveEntryPoints> replacement;
    return replacement;
}

TGuardedValue<std::function<void()>>& ShutdownHook()
{
    static TGuardedValue<std::function<void()>> hook;
    return hook;
}

} // namespace

TBtrieveEntryPoints& BtrieveEntryPoints()
{
    if (Replacement())
        return *Replacement();
    return Library();
}

std::unique_ptr<TBtrieveEntryPoints> SetBtrieveEntryPoints(std::unique_ptr<TBtrieveEntryPoints> entryPoints)
{
    std::unique_ptr<TBtrieveEntryPoints> previous = std::move(Replacement());
    Replacement() = std::move(entryPoints);
    return previous;
}

QString BtrieveLibraryName()
{
    const QString env = qEnvironmentVariable("LUMARI_BTRIEVE_LIBRARY").trimmed();
    if (!env.isEmpty())
        return env;
    const QString setting = LibrarySetting().Get().trimmed();
    return setting.isEmpty() ? kDefaultLibrary : setting;
}

void SetBtrieveLibrarySetting(const QString& name)
{
    LibrarySetting().Set(name);
}

QString LoadedBtrieveLibraryPath()
{
    return Library().Path();
}

int16_t LoadBtrieveLibrary()
{
    return BtrieveEntryPoints().Load();
}

namespace {

// The data length travels as a zeroed 32-bit variable and comes back cut to
// 16 bits, so a library that writes 32-bit lengths cannot overrun it.
template <typename Invoke>
int16_t CallThrough(void* pos, void* data, uint16_t& dataLength, void* key, Invoke invoke)
{
    TBtrieveEntryPoints& entry = BtrieveEntryPoints();
    if (!entry.Loaded())
        if (int16_t st = entry.Load())
            return st;
    if (!pos || !data || !key)
        return btr::stInvalidOperation;
    uint32_t length = dataLength;
    const int16_t status = invoke(entry, &length);
    dataLength = uint16_t(length);
    return status;
}

} // namespace

int16_t BtrieveCall(uint16_t operation, void* positionBlock, void* dataBuffer, uint16_t& dataLength,
                    void* keyBuffer, int8_t keyNumber)
{
    return CallThrough(positionBlock, dataBuffer, dataLength, keyBuffer,
                       [&](TBtrieveEntryPoints& e, uint32_t* length) {
                           return e.Call(operation, positionBlock, dataBuffer, length, keyBuffer,
                                         uint8_t(btr::kKeyBufferSize), keyNumber);
                       });
}

int16_t BtrieveCallID(uint16_t operation, void* positionBlock, void* dataBuffer, uint8_t* clientId,
                      int8_t keyNumber, void* keyBuffer, uint16_t& dataLength)
{
    return CallThrough(positionBlock, dataBuffer, dataLength, keyBuffer,
                       [&](TBtrieveEntryPoints& e, uint32_t* length) {
                           return e.CallId(operation, positionBlock, dataBuffer, length, keyBuffer,
                                           uint8_t(btr::kKeyBufferSize), keyNumber, clientId);
                       });
}

void SetBtrieveShutdownHook(std::function<void()> hook)
{
    ShutdownHook().Set(std::move(hook));
}

void ShutdownBtrieve()
{
    if (const std::function<void()> hook = ShutdownHook().Get())
        hook();
    // Stop goes out even when no table was opened: it loads the library first.
    uint8_t pos[btr::kPositionBlockSize] = {};
    uint8_t data[1] = {};
    uint8_t key[btr::kKeyBufferSize] = {};
    uint16_t length = 0;
    BtrieveCall(btr::opStop, pos, data, length, key, 0);
    BtrieveEntryPoints().Unload();
}

TBtrieveTestControl BtrieveTestControl()
{
    TBtrieveTestControl control;
    TBtrieveLibrary& lib = Library();
    if (!lib.Loaded() && lib.Load() != btr::stOk)
        return control;
    auto setLog = reinterpret_cast<LmbtrSetCallLogFn>(lib.Resolve("LMBTR_SetCallLog"));
    auto readLog = reinterpret_cast<LmbtrReadCallLogFn>(lib.Resolve("LMBTR_ReadCallLog"));
    auto inject = reinterpret_cast<LmbtrInjectFaultFn>(lib.Resolve("LMBTR_InjectFault"));
    auto clear = reinterpret_cast<LmbtrClearFaultsFn>(lib.Resolve("LMBTR_ClearFaults"));
    if (!setLog || !readLog || !inject || !clear)
        return control;
    control.SetCallLog = [setLog](bool on) { setLog(on ? 1 : 0); };
    control.CallLog = [readLog]() {
        QByteArray text(readLog(nullptr, 0) + 1, '\0');
        readLog(text.data(), int(text.size()));
        return QString::fromUtf8(text.constData());
    };
    control.InjectFault = inject;
    control.ClearFaults = clear;
    return control;
}

QString BtrieveStatusText(int status)
{
    switch (status) {
    case btr::stIoError: return QStringLiteral("the file is damaged or cannot be read");
    case btr::stFileNotFound: return QStringLiteral("the file does not exist");
    case btr::stRecordManagerInactive: return QStringLiteral("the Btrieve library cannot be loaded");
    case btr::stNotABtrieveFile: return QStringLiteral("the file is not a Btrieve file or its structure is damaged");
    case btr::stAccessDenied: return QStringLiteral("access to the file is denied");
    case btr::stInvalidOwner: return QStringLiteral("the owner name does not open the file");
    default: return QString();
    }
}
