#pragma once
// TEmfPlayer: plays the records of an enhanced metafile onto a canvas. It
// walks the validated records, keeps the metafile's handle table (pens,
// brushes and fonts created into slots and selected from them) and turns each
// supported record into the canvas call of the same meaning.
//
// Coordinates go through MapX/MapY and sizes through ScaleSizeX/ScaleSizeY,
// which are the identity here; PlayMetafile scales through the canvas's world
// transform instead, while a page replayer overrides them (and the pen, font,
// text and unsupported-record hooks) to place pages on other devices.
//
// Malformed records (sizes, counts or offsets outside the data) raise
// EInvalidGraphic; data that ends without an EOF record ends the play. A
// picture is more forgiving, as other readers are: a record whose fields
// cannot be read is skipped and reported while the records can still be
// found by their sizes, and objects are kept beyond the handle count the
// header announces.

#include "platform/classes/Object.h"
#include "platform/emf/Canvas.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/SavedStateDepth.h"

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

class TEmfPlayer : public TObject
{
public:
    explicit TEmfPlayer(TCanvas* target);
    ~TEmfPlayer() override;

    TCanvas* Target() const { return FTarget; }
    // Plays the metafile bytes onto the target.
    void Play(const QByteArray& data);
    // What the last play could not draw (EMF+ drawings); empty when nothing.
    const QStringList& Problems() const { return FProblems; }

protected:
    virtual int MapX(int x) const { return x; }
    virtual int MapY(int y) const { return y; }
    virtual int ScaleSizeX(int w) const { return w; }
    virtual int ScaleSizeY(int h) const { return h; }
    // The pen a CREATEPEN (extended false) or EXTCREATEPEN record creates.
    virtual TLogPen CreatedPen(const TLogPen& pen, bool extended) { return pen; }
    // The font a SELECTOBJECT makes current.
    virtual TLogFont SelectedFont(const TLogFont& font) { return font; }
    // Draws a text record: reference point and rectangle already mapped,
    // advances as recorded (empty when the record has none).
    virtual void DrawText(const TPoint& ref, uint32_t options, const TRect* rect, QString& text,
                          std::vector<int>& dx);
    // A record this player does not draw (polypolygons, comments...).
    virtual void Unsupported(uint32_t type) {}
    // Whether SAVEDC, RESTOREDC and the world-transform records act on the
    // target (they do for playing a picture, not for page replay).
    virtual bool AppliesDcRecords() const { return true; }

    TPoint MapPt(const TPoint& p) const { return TPoint(MapX(p.x()), MapY(p.y())); }
    TRect MapRect(const TRect& r) const { return TRect(MapX(r.Left), MapY(r.Top), MapX(r.Right), MapY(r.Bottom)); }
    // The colour of the last SETTEXTCOLOR record (black before any).
    COLORREF RememberedTextColor() const { return FTextColor; }

private:
    using TSlot = std::variant<std::monostate, TLogPen, TLogBrush, TLogFont>;

    // What the player keeps of the device-context state beside the canvas;
    // SAVEDC and RESTOREDC save and give it back with the canvas's state.
    struct TPlayerState
    {
        COLORREF TextColor = 0;
        COLORREF BkColor = 0xFFFFFF;
        int Rop2 = 13;   // R2_COPYPEN
        TLogPen Pen;
        TLogBrush Brush;
    };

    TCanvas* FTarget;
    std::vector<TSlot> FHandles;
    COLORREF FTextColor = 0;
    COLORREF FBkColor = 0xFFFFFF;
    std::vector<TPlayerState> FSavedStates;
    TSavedStateDepth FDepth;
    std::vector<TPoint> FPoints;
    // Playing a picture (not a page): the records other programs write are
    // drawn too, and a record that cannot be read is skipped.
    bool FPicture = false;
    int FRop2 = 13;   // R2_COPYPEN
    TLogPen FPen;
    TLogBrush FBrush;
    int FDrawingRecords = 0;
    int FEmfPlusRecords = 0;
    int FSkippedRecords = 0;
    QStringList FProblems;

    void Dispatch(const TEmfRecord& r);
    void Poly(const TEmfRecord& r, bool small);
    void SelectObject(uint32_t index);
    void PutSlot(uint32_t index, TSlot object);
    void Text(const TEmfRecord& r, bool wide);
    void BitBlt(const TEmfRecord& r, bool stretch);
    void StretchDibits(const TEmfRecord& r);
    void AlphaBlend(const TEmfRecord& r);
    void SaveState();
    void RestoreState(int relative);
    // Plays one record of a picture; a record that cannot be read is
    // skipped, undoing what it began on the canvas.
    void DispatchSkippingDamage(const TEmfRecord& r);
    // The colour of a stock brush (WHITE_BRUSH to BLACK_BRUSH).
    static COLORREF StockBrushColor(int stock);

    // ---- records of pictures (EmfPictureRecords.cpp) ----
    // Handles the records only pictures use; false for the others.
    bool DispatchPictureRecord(const TEmfRecord& r);
    void ApplyPen(const TLogPen& pen);
    void ApplyBrush(const TLogBrush& brush);
    // Realizes canvas objects without the background a solid brush implies.
    void RealizeKeepingBackground(unsigned what);
    void PolyPoly(const TEmfRecord& r, bool small, bool polygon);
    void PatternBrush(const TEmfRecord& r, bool mono);
    TLogPen ExtendedPen(const TEmfRecord& r);
    void GradientFill(const TEmfRecord& r);
    void SmallTextOut(const TEmfRecord& r);
    void RegionRecord(const TEmfRecord& r);
    void ClipRegion(const TEmfRecord& r);
    void NoteDrawing(uint32_t type);
};

// Where a metafile's picture lies in its reference device's pixels: its
// frame, or the bounds of what was drawn when the header's frame is missing
// or smaller than a pixel; and the device's pixels per 0.01 mm (0 when the
// header does not tell). Nothing when neither gives an area.
struct TPictureFrame
{
    double Left = 0, Top = 0, Width = 0, Height = 0;
    double PixelsPerHmmX = 0, PixelsPerHmmY = 0;
};
std::optional<TPictureFrame> MetafilePictureFrame(const TEmfReader& header);

// Plays a metafile into a rectangle of a canvas: its picture frame is
// stretched over the rectangle. Never raises: a malformed record ends the
// play (what was drawn before it stays) and is reported in the list
// returned, with anything else not drawn.
QStringList PlayMetafile(TCanvas& canvas, const QByteArray& data, const TRect& dest);
