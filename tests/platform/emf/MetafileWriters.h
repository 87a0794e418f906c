#pragma once
// Metafiles written by an outside writer (libuemf), as other programs write
// them, for the picture tests: an enhanced metafile with a reference device
// of its own, and a placeable Windows metafile.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <initializer_list>
#include <string>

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

// Whether two colours differ by at most the tolerance in each channel.
bool Near(QRgb a, QRgb b, int tolerance = 40);
// A colour as six hex digits, for failure messages.
std::string Hex(QRgb c);
// A record built by hand from its type and 32-bit values (for forms the
// writer has no call for, or damaged ones), to hand to Add.
char* RawRecord(uint32_t type, std::initializer_list<uint32_t> values);

// emf2svg-conv's rendering of a metafile (its SVG drawn with Qt's SVG
// renderer) at the given size, or a null image when the tool fails.
QImage ReferenceRendering(const QByteArray& emf, int width, int height);

} // namespace lm::test
