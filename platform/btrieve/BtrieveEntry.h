#pragma once
// The entry points of the client library "WBTRV32" (libWBTRV32.so), as the
// binding looks them up by name. The data length is a 32-bit variable so
// that clients that pass 32-bit lengths are served as well as 16-bit ones.
//
// Besides the three entry points, our record manager exports a test-only
// control block ("LMBTR_*"): a call log and fault injection.

#include <cstdint>

extern "C" {

using BtrCallFn = int16_t (*)(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                              void* keyBuffer, uint8_t keyLength, int8_t keyNumber);
using BtrCallIdFn = int16_t (*)(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                                void* keyBuffer, uint8_t keyLength, int8_t keyNumber, uint8_t* clientId);
// Registers a progress call-back in the vendor's engine; ours keeps none.
using BtrCallBackFn = int16_t (*)(uint8_t action, uint8_t option, void* callBack, void** previousCallBack,
                                  void* userData, void** previousUserData, uint8_t* clientId);

// ---- test control of our record manager ----
// Starts (1) or stops (0) the call log; starting clears it.
using LmbtrSetCallLogFn = void (*)(int enable);
// Copies the log, one line per call, into Buffer (zero-terminated, cut to
// Size); returns the full length.
using LmbtrReadCallLogFn = int (*)(char* buffer, int size);
// From now on operation Op (without lock bias) answers Status, after Skip
// calls of it pass, for Count calls (-1: until cleared).
using LmbtrInjectFaultFn = void (*)(int op, int status, int skip, int count);
using LmbtrClearFaultsFn = void (*)();

int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength, void* keyBuffer,
                uint8_t keyLength, int8_t keyNumber);
int16_t BTRCALLID(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength, void* keyBuffer,
                  uint8_t keyLength, int8_t keyNumber, uint8_t* clientId);
int16_t BTRCALLBACK(uint8_t action, uint8_t option, void* callBack, void** previousCallBack, void* userData,
                    void** previousUserData, uint8_t* clientId);
void LMBTR_SetCallLog(int enable);
int LMBTR_ReadCallLog(char* buffer, int size);
void LMBTR_InjectFault(int op, int status, int skip, int count);
void LMBTR_ClearFaults();
}
