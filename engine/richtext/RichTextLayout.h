#pragma once
// Rich text laid out at a device's resolution and drawn onto a canvas: the
// rich-text report objects load their RTF here, ask how much of it fits into
// a height, draw that part through TCanvasPaintDevice (text stays text) and
// keep the rest as RTF for the next page.

#include <QPaintDevice>
#include <QString>
#include <QTextDocument>

#include <memory>

class TCanvas;
struct TRect;

class TRichTextLayout
{
public:
    explicit TRichTextLayout(int dpi);
    ~TRichTextLayout();

    int Dpi() const { return FDpi; }
    QTextDocument& Document() { return *FDocument; }

    // Reads RTF (or plain text). The last text loaded is kept laid out: the
    // same text and width again cost nothing.
    void Load(const QString& text);
    void SetWidth(int pixels);
    // Height of the whole text in pixels.
    double Height() const;
    bool IsEmpty() const;
    int CharacterCount() const;

    struct TFit
    {
        int End = -1;          // first character that did not fit; -1 when all fitted
        double Height = 0;     // bottom of the last line that fitted
    };
    // How much fits into height, by whole lines. With atLeastOneLine the
    // first line counts as fitting even when it is taller.
    TFit Fit(double height, bool atLeastOneLine) const;

    // Draws the text down to height into the area of the canvas (logical
    // coordinates; the text is clipped to it).
    void Draw(TCanvas& canvas, const TRect& area, double height);

    // Drops the text before position and returns the rest as RTF; the
    // layout keeps the rest loaded.
    QString TakeRest(int position);

private:
    class TResolutionDevice;
    int FDpi;
    std::unique_ptr<TResolutionDevice> FDevice;
    std::unique_ptr<QTextDocument> FDocument;
    QString FLoaded;
    bool FHasLoaded = false;
    int FWidth = -1;

    void Reset();
    void AttachLayout();
};
