#pragma once
// TEMFParser: replays a page's metafile onto any canvas record by record,
// mapping every coordinate through its own scale and offset and handing every
// text to a hook before it is drawn. This is how a page recorded in the
// reference device's pixels is placed on a printer or a PDF page of another
// resolution, shifted by an unprintable margin, and how the "[PageCount]"
// placeholder is replaced at output time.
//
// Mapping (rounding to nearest, halves to even): MapX(x) = round(x * ScaleX)
// + OffsetX, ScaleSizeX(w) = round(w * ScaleX); likewise vertically. Pens
// wider than one pixel scale with ScaleX, fonts with ScaleY (height) and
// ScaleX (width); corner sizes, bitmap sizes and arc radii scale, offsets do
// not move sizes. Text keeps its recorded advances, scaled, unless they are
// unequal and the recorded font's own, blanks aside (then the target spaces
// the text itself).
//
// The loaded bytes are never changed, so a load can be played any number of
// times with the same result.

#include "engine/pages/Printer.h"
#include "platform/emf/EmfPlayer.h"

#include <functional>
#include <optional>

class TEMFParser : public TEmfPlayer
{
public:
    explicit TEMFParser(TCanvas* target);
    ~TEMFParser() override;

    // Copies the metafile's bytes for replay.
    void LoadFromMetafile(const TMetafile& metafile);
    void LoadFromBytes(const QByteArray& data) { FData = data; }
    // Replays the loaded bytes onto the target. Raises "Metafile not loaded"
    // without bytes, EInvalidGraphic for malformed records, and (mode 0)
    // "Not implemented: <name>" at the first unsupported record.
    void Play();

    double ScaleX = 1.0;
    double ScaleY = 1.0;
    int OffsetX = 0;
    int OffsetY = 0;
    // 0: raise for unsupported records; 1: show a warning and go on; other
    // values: skip them silently.
    uint8_t UnsupportedRecordMode = 0;
    TOnParseText OnText;
    // Shows the mode-1 warning (text, caption); without it the warning goes
    // to the log.
    std::function<void(const QString& text, const QString& caption)> OnMessage;

    int MapX(int x) const override;
    int MapY(int y) const override;
    int ScaleSizeX(int w) const override;
    int ScaleSizeY(int h) const override;

protected:
    TLogPen CreatedPen(const TLogPen& pen, bool extended) override;
    TLogFont SelectedFont(const TLogFont& font) override;
    void DrawText(const TPoint& ref, uint32_t options, const TRect* rect, QString& text, std::vector<int>& dx) override;
    void Unsupported(uint32_t type) override;
    bool AppliesDcRecords() const override { return false; }

private:
    QByteArray FData;
    std::optional<TLogFont> FRecordedFont;   // the font selected, as recorded
    void NotImplemented(const QString& name);
    // Whether advances are the recorded font's own for the text, blanks aside.
    bool FontsOwnAdvances(QStringView text, const std::vector<int>& dx, uint32_t options) const;
};
