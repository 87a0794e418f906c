#pragma once
// The binding to the Btrieve client library. The library is loaded at run
// time, on the first call, by the name the settings give ([Settings]
// BtrieveLibrary in the program's ini file, or LUMARI_BTRIEVE_LIBRARY,
// which wins; default "WBTRV32"): first from the program's folder, then
// from the library path. A name with a "/" is taken as a path.
//
// Every call of the table layer goes through one narrow interface,
// TBtrieveEntryPoints, which tests may replace. While the library cannot be
// loaded every call answers status 20 and the next call tries again.
// ShutdownBtrieve is the program's explicit last step: it frees the
// databases, sends Stop and releases the library.

#include "platform/btrieve/BtrieveCodes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// What the table layer needs of the client library.
class TBtrieveEntryPoints
{
public:
    virtual ~TBtrieveEntryPoints() = default;
    // Loads the library when it is not loaded; 0, or 20 when it cannot be.
    virtual int16_t Load() = 0;
    virtual bool Loaded() const = 0;
    // The entry points; the data length is a zeroed 32-bit variable.
    virtual int16_t Call(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                         void* keyBuffer, uint8_t keyLength, int8_t keyNumber) = 0;
    virtual int16_t CallId(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                           void* keyBuffer, uint8_t keyLength, int8_t keyNumber, uint8_t* clientId) = 0;
    virtual void Unload() = 0;
};

// The entry points in use (the library binding until replaced).
TBtrieveEntryPoints& BtrieveEntryPoints();
// Replaces the entry points (nullptr restores the library binding); returns
// the previous replacement.
std::unique_ptr<TBtrieveEntryPoints> SetBtrieveEntryPoints(std::unique_ptr<TBtrieveEntryPoints> entryPoints);

// The library name from the settings.
QString BtrieveLibraryName();
// The name read from the ini file (LoadProcessSettings); empty restores the default.
void SetBtrieveLibrarySetting(const QString& name);
// The file the library binding loaded (empty while none is loaded).
QString LoadedBtrieveLibraryPath();

// ---- the calls of the table layer ----
// Loads the library; 20 when it cannot be loaded, else 0.
int16_t LoadBtrieveLibrary();
// BTRCALL with key length 255. Status 1 without a position block, data or
// key buffer (no call is made).
int16_t BtrieveCall(uint16_t operation, void* positionBlock, void* dataBuffer, uint16_t& dataLength,
                    void* keyBuffer, int8_t keyNumber);
// BTRCALLID with key length 255 and the 16-byte client ID block.
int16_t BtrieveCallID(uint16_t operation, void* positionBlock, void* dataBuffer, uint8_t* clientId,
                      int8_t keyNumber, void* keyBuffer, uint16_t& dataLength);

// What an error status says about a file, for messages that name the file
// ("the file is damaged"); empty for statuses that need no words.
QString BtrieveStatusText(int status);

// The program's last Btrieve step: the databases are freed (a hook set by
// the database unit), Stop (25) is sent and the library released.
void ShutdownBtrieve();
// Set by the database unit: frees every database of the process.
void SetBtrieveShutdownHook(std::function<void()> hook);

// ---- test control of our record manager (no effect on other libraries) ----
struct TBtrieveTestControl
{
    std::function<void(bool)> SetCallLog;
    std::function<QString()> CallLog;
    std::function<void(int op, int status, int skip, int count)> InjectFault;
    std::function<void()> ClearFaults;
    explicit operator bool() const { return bool(SetCallLog); }
};
// The control block of the loaded library (empty when it has none).
TBtrieveTestControl BtrieveTestControl();
