#pragma once
// Packs page images (recorded enhanced metafiles) for the page store, which
// keeps the pages of a long preview in memory packed.
//
// A page of a report is mostly text records, each a fixed head, the
// characters in UTF-16 and an advance (a 32-bit number) for every character.
// Deflate alone finds little to share in them: the heads differ from record
// to record in a few bytes, the characters interleave with zero bytes, the
// advances are small numbers in four bytes each. So the text records are
// first taken apart: the heads as differences from the head before, byte
// by byte in planes; the characters' low and high bytes apart; the advances
// one byte each where they fit. A page of text then packs to a third of what
// deflate alone gives, about a twelfth of its image.
//
// A packed image: the image's size (4 bytes, little-endian), then the
// deflated split.

#include <QByteArray>

#include <zlib.h>

class TPagePacker
{
public:
    TPagePacker();
    ~TPagePacker();
    TPagePacker(const TPagePacker&) = delete;
    TPagePacker& operator=(const TPagePacker&) = delete;

    // Empty when it cannot pack (the page then stays as it is).
    QByteArray Pack(const QByteArray& image);
    // Raises EOutOfMemory when the image cannot be had back.
    QByteArray Unpack(const QByteArray& packed);

    // The image with its text records taken apart, and back; Join raises
    // EOutOfMemory for bytes that Split did not make.
    static void Split(const QByteArray& image, QByteArray& split);
    static QByteArray Join(const QByteArray& split, qsizetype imageSize);

private:
    // The streams live as long as the store: setting one up costs far more
    // than packing a page with it.
    z_stream FDeflate{};
    z_stream FInflate{};
    bool FDeflateReady = false;
    bool FInflateReady = false;
    QByteArray FSplit;
    QByteArray FBuffer;
};
