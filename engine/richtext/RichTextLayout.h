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
    // The document laid out: the whole text, or for a long text the part
    // of it laid out for the page being fitted.
    QTextDocument& Document() { return *FDocument; }

    // Reads RTF (or plain text). The last text loaded is kept laid out: the
    // same text and width again cost nothing. A long text is laid out a page
    // at a time: only its front, as far as the next page needs.
    void Load(const QString& text);
    void SetWidth(int pixels);
    // Height of the text laid out, in pixels (the whole text unless it is long).
    double Height() const;
    bool IsEmpty() const;
    int CharacterCount() const;
    // Whether the text is laid out a page at a time.
    bool IsWindowed() const { return FSource != nullptr; }

    struct TFit
    {
        int End = -1;          // first character that did not fit; -1 when all fitted
        double Height = 0;     // bottom of the last line that fitted
    };
    // How much fits into height, by whole lines. With atLeastOneLine the
    // first line counts as fitting even when it is taller.
    TFit Fit(double height, bool atLeastOneLine);

    // Draws the text down to height into the area of the canvas (logical
    // coordinates; the text is clipped to it).
    void Draw(TCanvas& canvas, const TRect& area, double height);

    // Drops the text before position and returns the rest as RTF; the
    // layout keeps the rest loaded.
    QString TakeRest(int position);
    // The same without writing the rest out: the next page goes on from the
    // rest kept here (Rest gives it as RTF when it is wanted).
    void DropBefore(int position);
    QString Rest() const;

private:
    class TResolutionDevice;
    int FDpi;
    std::unique_ptr<TResolutionDevice> FDevice;
    std::unique_ptr<QTextDocument> FDocument;
    // A long text, not laid out; FDocument then holds its first
    // FWindowEnd characters (a page and more).
    std::unique_ptr<QTextDocument> FSource;
    int FWindowEnd = -1;
    int FWindowGuess = 0;
    QString FLoaded;
    bool FHasLoaded = false;
    int FWidth = -1;

    void Reset();
    void AttachLayout();
    std::unique_ptr<QTextDocument> NewDocument() const;
    TFit FitLaidOut(double height, bool atLeastOneLine) const;
    void LayOutWindow(int characters);
    // Where the last line laid out begins: the lines before it are laid out
    // as in the whole text.
    int LastLineStart() const;
    void CutFront(QTextDocument& document, int position);
};
