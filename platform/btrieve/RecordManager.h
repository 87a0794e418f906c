#pragma once
// The record manager behind the client interface: one process-wide object
// that serves every call of BTRCALL and BTRCALLID. It keeps the open files
// (FileStore), one cursor per position block, the clients with their
// transactions, and, for tests, a call log and injected faults.
//
// A position block carries only a handle to a cursor; the cursor holds the
// position: the record (its address), the key it was reached by and that
// key's entry, or "deleted" after a Delete, so that Next and Previous
// still continue from there.
//
// Every call runs under one lock: callers on several threads are served
// one after another.

#include <cstdint>
#include <string>

namespace btr {

int16_t Call(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength, void* keyBuffer,
             uint8_t keyLength, int8_t keyNumber, const uint8_t* clientId);

// ---- test control ----
void SetCallLog(bool enable);
std::string CallLogText();
void InjectFault(int operation, int status, int skip, int count);
void ClearFaults();

} // namespace btr
