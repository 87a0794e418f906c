#pragma once
// TMetafileCanvas: a canvas that records what is drawn on it into a
// TMetafile, as enhanced-metafile records in the pixels of a reference device.
//
// It writes only records that the page replay applies: pens as CREATEPEN
// (so that replay can scale them), fonts as EXTCREATEFONTINDIRECTW with text
// as EXTTEXTOUTW (every character's advance stored), bitmaps as STRETCHDIBITS,
// brush fills of rectangles as pattern blits, curves of turned shapes as
// polygons. Transforms and saved states never reach the records: the canvas
// writes device coordinates and re-selects objects, clipping and state with
// explicit records. Objects are created once and selected by handle; the
// least recently used ones are deleted when many are alive.
//
// Closing the canvas (Finish, or destroying it) writes the EOF record and the
// header and hands the bytes to the metafile.

#include "platform/emf/Canvas.h"
#include "platform/emf/EmfFormat.h"

class TMetafile;

class TMetafileCanvas : public TCanvas
{
    LM_CLASS(TMetafileCanvas)
public:
    // Records onto metafile, whose Width and Height (pixels) give the picture
    // size, for a reference device of the given resolution.
    TMetafileCanvas(TMetafile* metafile, int dpiX = 96, int dpiY = 96);
    ~TMetafileCanvas() override;

    TMetafile* Metafile() const { return FMetafile; }
    // Ends the recording and stores the metafile; later drawing is ignored.
    void Finish();
    bool Finished() const { return FFinished; }
    uint32_t RecordCount() const { return FWriter.Records(); }
    int ByteSize() const { return FWriter.Size(); }

protected:
    void DevSelectPen(const TLogPen& pen) override;
    void DevSelectBrush(const TLogBrush& brush) override;
    void DevSelectFont(const TLogFont& font, const std::shared_ptr<const TFontMetrics>& metrics) override;
    void DevSetTextColor(COLORREF color) override;
    void DevSetBkColor(COLORREF color) override;
    void DevSetBkMode(int mode) override;
    void DevSetTextAlign(uint32_t align) override;
    void DevSetPolyFillMode(int mode) override;
    void DevSetArcDirection(int direction) override;
    void DevSetStretchBltMode(int mode) override;
    void DevMoveTo(const TPoint& p) override;
    void DevLineTo(const TPoint& p) override;
    void DevPoly(TPolyKind kind, const TPoint* points, int count) override;
    void DevRectangle(const TRect& box) override;
    void DevEllipse(const TRect& box) override;
    void DevRoundRect(const TRect& box, const TSize& corner) override;
    void DevArc(TArcKind kind, const TRect& box, const TPoint& start, const TPoint& end) override;
    void DevAngleArc(const TPoint& center, int radius, float startAngle, float sweepAngle) override;
    void DevSetPixel(const TPoint& p, COLORREF color) override;
    void DevFloodFill(const TPoint& p, COLORREF color, int type) override;
    void DevExtTextOut(const TPoint& p, uint32_t options, const TRect* rect, QStringView text, const int* dx) override;
    void DevStretchDIBits(const TDibBlit& blit) override;
    void DevPatBlt(const TRect& rect, uint32_t rop) override;
    void DevIntersectClipRect(const TRect& r) override;
    void DevExcludeClipRect(const TRect& r) override;
    void DevResetClip() override;
    void DevSelectClipPath(int mode) override;
    void DevPath(TPathOp op) override;
    TRect DeviceArea() const override;

private:
    void WriteAlphaBlend(const TDibBlit& b, uint32_t infoBytes, uint32_t bitsBytes);
    // Runs of more than kLongTextRun characters are recorded with the part
    // near the page only (TrimLongRun); shorter ones, all real text, are kept
    // whole. That part: the device x range within a page width of the page.
    bool DevTextReach(int64_t& low, int64_t& high) const override;
    bool LongRunReach(int64_t& low, int64_t& high) const;
    // Narrows a long level run to the characters within a page width of the
    // page, moving the reference point to match. False when it keeps all.
    bool TrimLongRun(TPoint& ref, QStringView& text, const int*& dx) const;
    enum TObjKind { okPen, okBrush, okFont };
    struct TObj
    {
        TObjKind Kind;
        uint32_t Handle;
        uint64_t LastUse;
        TLogPen Pen;
        TLogBrush Brush;
        TLogFont Font;
    };

    TMetafile* FMetafile;
    TEmfWriter FWriter;
    bool FFinished = false;
    std::vector<TObj> FObjects;
    std::vector<uint32_t> FFreeHandles;
    uint32_t FNextHandle = 1;
    uint32_t FSelected[3] = {0, 0, 0};
    uint64_t FTick = 0;

    int FPenWidth = 1;
    bool FPenNull = false;
    uint32_t FTextAlign = 0;
    int FArcDirection = AD_COUNTERCLOCKWISE;
    TPoint FCp;
    std::shared_ptr<const TFontMetrics> FFontMetrics;
    int FEscapement = 0;
    bool FInPath = false;
    bool FPathHasBounds = false;
    int FPathL = 0, FPathT = 0, FPathR = 0, FPathB = 0;

    uint32_t Acquire(TObjKind kind, const TLogPen* pen, const TLogBrush* brush, const TLogFont* font);
    void Select(TObjKind kind, uint32_t handle);
    void WriteCreate(const TObj& obj);
    void SimpleRecord(uint32_t type, uint32_t value);
    // A record that carries only a rectangle.
    void RectRecord(uint32_t type, const TRect& r);
    // The bounds of a shape drawn in a box (its last row and column included).
    void ShapeBounds(const TRect& box);
    void DrawBounds(int l, int t, int r, int b, bool stroke);
    void PointsBounds(const TPoint* points, int count, int& l, int& t, int& r, int& b) const;
};
