#pragma once
// The binary form of component text ("TPF0" followed by the objects, with
// the value-type codes of TValueType) and the resource header in front of
// it in component resources (0xFF 0x0A 0x00, the upper-case name ended by a
// zero byte, the flags 0x1030 and the data size).
//
// Extended values are 10-byte x87 numbers (64-bit mantissa with an explicit
// integer bit, 15-bit exponent); the tree holds doubles, so conversion rounds
// to the nearest double.
//
// Every length in the data is checked against what is left, so a truncated
// or hostile resource raises EReadError instead of reading beyond its end.

#include "platform/streaming/ComponentTextTree.h"

#include <array>

namespace lm::ctext {

// "TPF0" + the root object.
QByteArray EncodeComponentBinary(const ObjectNode& root);
// Raises EReadError "Invalid stream format" when the signature is missing.
ObjectNode DecodeComponentBinary(const QByteArray& data);

// The resource header for data of the given size.
QByteArray MakeResourceHeader(const QString& resourceName, quint32 dataSize);
// Length of the resource header at the start of data; raises EReadError
// "Invalid stream format" when the data does not begin with one.
qsizetype ResourceHeaderLength(const QByteArray& data);

// The 10 bytes of the platform's 80-bit extended type (little-endian) and back.
std::array<uint8_t, 10> ToExtendedBytes(long double v);
long double FromExtendedBytes(const std::array<uint8_t, 10>& bytes);

} // namespace lm::ctext
