#pragma once
// How the metafile fuzz targets read their input: the first byte picks the
// target's settings; with its low bit set the rest is taken as a whole
// metafile, otherwise the second byte is a handle count and the rest are
// records that follow a valid header of side x side.

#include "platform/emf/EmfFormat.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace lm::fuzz {

inline QByteArray MetafileFromInput(const uint8_t* data, size_t size, int side)
{
    if (data[0] & 1)
        return QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TEmfWriter w;
    w.NoteHandle(data[1]);
    QByteArray body = w.Finish(TSize{side, side}, 96, 96);
    body.chop(20);   // drop the EOF: the input brings its own records
    body.append(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    return body;
}

} // namespace lm::fuzz
