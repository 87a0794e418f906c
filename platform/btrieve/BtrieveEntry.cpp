// The exported entry points of libWBTRV32.so.

#include "platform/btrieve/BtrieveEntry.h"

#include "platform/btrieve/RecordManager.h"

#include <algorithm>
#include <cstring>

// Default visibility exports these symbols from the shared library even when it is built with
// hidden symbols, so that the binding can find them by name.
#define LMBTR_EXPORT __attribute__((visibility("default")))

extern "C" {

// Passes no client ID to the record manager.
LMBTR_EXPORT int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                             void* keyBuffer, uint8_t keyLength, int8_t keyNumber)
{
    return btr::Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber, nullptr);
}

LMBTR_EXPORT int16_t BTRCALLID(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                               void* keyBuffer, uint8_t keyLength, int8_t keyNumber, uint8_t* clientId)
{
    return btr::Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber, clientId);
}

// Registers nothing; it reports no previous call-back or user data and always answers 0.
LMBTR_EXPORT int16_t BTRCALLBACK(uint8_t, uint8_t, void*, void** previousCallBack, void*, void** previousUserData,
                                 uint8_t*)
{
    if (previousCallBack)
        *previousCallBack = nullptr;
    if (previousUserData)
        *previousUserData = nullptr;
    return 0;
}

LMBTR_EXPORT void LMBTR_SetCallLog(int enable)
{
    btr::SetCallLog(enable != 0);
}

// Copies at most size-1 bytes and always zero-terminates the copy. The return value is the full
// length, so a caller can detect a cut; for example, a 10-byte log read with size 4 copies 3 bytes
// and returns 10.
LMBTR_EXPORT int LMBTR_ReadCallLog(char* buffer, int size)
{
    const std::string log = btr::CallLogText();
    if (buffer && size > 0) {
        const size_t n = std::min<size_t>(log.size(), size_t(size) - 1);
        std::memcpy(buffer, log.data(), n);
        buffer[n] = '\0';
    }
    return int(log.size());
}

// Forwards all four arguments unchanged to the record manager.
LMBTR_EXPORT void LMBTR_InjectFault(int op, int status, int skip, int count)
{
    btr::InjectFault(op, status, skip, count);
}

LMBTR_EXPORT void LMBTR_ClearFaults()
{
    btr::ClearFaults();
}
}
