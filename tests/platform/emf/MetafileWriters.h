#pragma once
// Metafiles written by an outside writer (libuemf), as other programs write
// them, for the picture tests: an enhanced metafile with a reference device
// of its own, and a placeable Windows metafile.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <uemf.h>
#include <uwmf.h>

namespace lm::test {

// An enhanced metafile: a reference device of 1000 x 1000 pixels on
// 200 x 200 mm (127 dpi, not the screen's), a picture frame of 100 x 50 mm
// (500 x 250 reference pixels). Records are appended with Add (which takes
// the record's ownership); Finish writes the EOF and hands over the bytes.
class TUemfWriter
{
public:
    // With a description text, the header carries it right after the base
    // header (no extensions), as some writers do.
    explicit TUemfWriter(bool descriptionAfterBaseHeader = false);
    ~TUemfWriter();
    TUemfWriter(const TUemfWriter&) = delete;
    TUemfWriter& operator=(const TUemfWriter&) = delete;

    void Add(char* record);
    // Creates an object into a fresh handle and returns the handle.
    uint32_t Brush(U_COLORREF color, uint32_t style = U_BS_SOLID, int32_t hatch = 0);
    uint32_t Pen(U_COLORREF color, int width = 1, uint32_t style = U_PS_SOLID);
    void Select(uint32_t handle);
    EMFHANDLES* Handles() const { return FHandles; }
    QByteArray Finish();

private:
    QString FPath;
    EMFTRACK* FTrack = nullptr;
    EMFHANDLES* FHandles = nullptr;
    bool FDescriptionAfterBaseHeader;
};

// A placeable Windows metafile of 2 x 1 inches at 1440 units per inch.
class TUwmfWriter
{
public:
    TUwmfWriter();
    ~TUwmfWriter();
    TUwmfWriter(const TUwmfWriter&) = delete;
    TUwmfWriter& operator=(const TUwmfWriter&) = delete;

    void Add(char* record);
    WMFHANDLES* Handles() const { return FHandles; }
    QByteArray Finish();

private:
    QString FPath;
    WMFTRACK* FTrack = nullptr;
    WMFHANDLES* FHandles = nullptr;
};

// emf2svg-conv's rendering of a metafile (its SVG drawn with Qt's SVG
// renderer) at the given size, or a null image when the tool fails.
QImage ReferenceRendering(const QByteArray& emf, int width, int height);

} // namespace lm::test
