#pragma once
// The page store of a report (TvxPrinter): while a report runs, every page is
// drawn on a canvas that the store hands out and recorded as one enhanced
// metafile in the pixels of one reference resolution (LayoutDpi), whatever
// printer or screen there is: line breaks, line heights and page breaks are
// the same on every output, each of which draws the page scaled. Afterwards the pages are shown, printed or
// exported from here. The store also carries the page geometry, the special
// objects attached to pages, and an optional swap file that keeps only a
// window of pages in memory.
//
// Canvases: while a document is open, the open canvases belong to the last
// pages in order (the current page and the side pages added after it), so
// canvas index i draws on page PageCount - OpenCanvasCount + i.

#include "engine/pages/PageSettings.h"
#include "engine/pages/PrinterSystem.h"
#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/graphics/Graphics.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TvxPages;
class TvxPrinter;
class TvxSwapFile;
class TPagePacker;

using TPageSentToPrinter = std::function<void(TObject* sender, int pageNumber)>;
using TOnParseText = std::function<void(TObject* sender, QString& text)>;

// A rectangle attached to one page (0.1 mm from the page's top-left corner)
// that renders itself when the page is prepared and reacts to clicks in the
// preview. The page owns it.
class TSpecialPageObject : public TObject
{
    LM_CLASS(TSpecialPageObject)
public:
    int Width = 0;
    int Top = 0;
    int Height = 0;
    int Left = 0;

    // Called when the page is prepared, with the target of that output (a PDF
    // document, the printer's canvas, or the page store itself).
    virtual void RenderTo(TObject* target) = 0;
    virtual void Click() {}
};

// The canvas a page is drawn on.
class TvxMetafileCanvas : public TMetafileCanvas
{
    LM_CLASS(TvxMetafileCanvas)
public:
    using TMetafileCanvas::TMetafileCanvas;
};

// One stored page.
class TvxPage : public TObject
{
    LM_CLASS(TvxPage)
public:
    explicit TvxPage(TvxPages* owner);
    ~TvxPage() override;

    TvxPages* Owner() const { return FOwner; }
    // The page's image, read back from the swap file when needed.
    TMetafile* GetMetafile();
    // The metafile object itself, as it is; nullptr while the image is out of
    // memory (swapped out or packed), so a stored page costs little then.
    TMetafile* Metafile() const { return FMetafile.get(); }
    bool InMemory() const { return FInMemory; }
    bool Swapped() const { return FSwapped; }
    // Whether the image is held packed (compressed) in memory instead.
    bool Packed() const { return FPacked; }
    // Bytes the page's image takes in memory now, packed or not.
    qint64 MemorySize() const;
    qint64 SwapOffset() const { return FSwapOffset; }
    qint64 SwapSize() const { return FSwapSize; }
    bool CanvasOpen() const { return FCanvasOpen; }
    TPaperOrientation Orientation() const { return TPaperOrientation(FOrientation); }
    void SetOrientation(TPaperOrientation v) { FOrientation = quint8(v); }
    const QString& Background() const;
    void SetBackground(const QString& v);
    // Width and height in 0.1 mm from the current page settings for the
    // page's own orientation.
    int Width() const;
    int Height() const;

    int SpecialObjectCount() const { return FExtras ? int(FExtras->Special.size()) : 0; }
    TSpecialPageObject* SpecialObject(int index) const;
    // Appends an object; the page owns it from now on.
    void AddSpecialObject(TSpecialPageObject* object);

private:
    friend class TvxPages;
    friend class TvxPrinter;
    // What few pages have, kept apart so that a long document's pages stay
    // small.
    struct TExtras
    {
        QString Background;
        QByteArray PackedImage;
        std::vector<std::unique_ptr<TSpecialPageObject>> Special;
        ~TExtras();
    };
    TvxPages* FOwner;
    std::unique_ptr<TMetafile> FMetafile;
    std::unique_ptr<TExtras> FExtras;
    qint64 FSwapOffset = 0;
    quint32 FSwapSize = 0;
    // The image's size in pixels while its metafile object is dropped.
    int FImageWidth = 0;
    int FImageHeight = 0;
    bool FInMemory = true;
    bool FSwapped = false;
    bool FCanvasOpen = false;
    bool FPacked = false;
    quint8 FOrientation = poPortrait;

    TExtras& Extras();
    // Drops the image and its metafile object, keeping the image's size.
    void DropImage();
    // The metafile object, made again (with the image's size) when dropped.
    TMetafile& ImageObject();
};

// The page list with the swap window and the swap file.
class TvxPages : public TObject
{
    LM_CLASS(TvxPages)
public:
    explicit TvxPages(TvxPrinter* printer);
    ~TvxPages() override;

    TvxPrinter* Printer() const { return FPrinter; }
    int Count() const { return int(FPages.size()); }
    // Raises EListError for an index outside the list.
    TvxPage* Items(int index) const;
    // Creates a page and appends it (it enters the window).
    TvxPage* Add();
    // Frees every page (last first), empties the window, closes and deletes
    // the swap file, and opens a new one when the printer swaps pages.
    void Clear();

    // Without a swap window (SwapPages 0) every page stays in memory, but only
    // the UnpackedPages pages used last keep their image as recorded; older
    // ones are packed (compressed, a tenth of the size or less for pages of
    // text and lines) and unpacked when read again, so a long preview needs
    // little memory without swapping to disk.
    static constexpr int UnpackedPages = 16;

    // Pages whose image is in memory, oldest first.
    const std::deque<TvxPage*>& Window() const { return FWindow; }
    // Puts a page at the young end of the window, then swaps out (packs,
    // without a swap window) the oldest pages beyond the window size (never a
    // page whose canvas is open, nor keep).
    void EnterWindow(TvxPage* page, TvxPage* keep = nullptr);
    void EnforceWindow(TvxPage* keep = nullptr);
    void SwapOut(TvxPage* page);
    void SwapIn(TvxPage* page);
    void Pack(TvxPage* page);
    void Unpack(TvxPage* page);
    // Bytes the page images take in memory, packed or not.
    qint64 MemorySize() const;
    // The swap file's name; empty when none is open.
    QString SwapFileName() const;
    // The open swap file (nullptr when there is none); it has no name on disk.
    TvxSwapFile* SwapFile() const { return FSwap.get(); }

private:
    TvxPrinter* FPrinter;
    std::vector<std::unique_ptr<TvxPage>> FPages;
    std::deque<TvxPage*> FWindow;
    std::unique_ptr<TvxSwapFile> FSwap;
    std::unique_ptr<TPagePacker> FPacker;

    void OpenSwapFile();
};

class TvxPrinter : public TComponent
{
    LM_CLASS(TvxPrinter)
public:
    explicit TvxPrinter(TComponent* owner);
    ~TvxPrinter() override;

    // ---- published ----
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& v) { FTitle = v; }
    uint32_t Copies() const { return FCopies; }
    // 0 and changes while a document is open are ignored.
    void SetCopies(uint32_t v);
    bool Collate() const { return FCollate; }
    void SetCollate(bool v) { FCollate = v; }
    bool Duplex() const { return FDuplex; }
    void SetDuplex(bool v) { FDuplex = v; }
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* v) { FFont->Assign(v); }
    TPen* Pen() const { return FPen.get(); }
    void SetPen(const TPen* v) { FPen->Assign(v); }
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(const TBrush* v) { FBrush->Assign(v); }
    // Tenths of a degree applied to the font of every open canvas.
    int FontEscapement() const { return FFontEscapement; }
    void SetFontEscapement(int v);
    // Percentage of the font's average character width (0 = natural).
    int FontWidth() const { return FFontWidth; }
    void SetFontWidth(int v);
    TvxPageSettings* PageSettings() const { return FPageSettings.get(); }
    void SetPageSettings(const TvxPageSettings* v) { FPageSettings->Assign(v); }
    const QString& PagesToPrint() const { return FPagesToPrint; }
    void SetPagesToPrint(const QString& v) { FPagesToPrint = v; }
    // Size of the in-memory window of pages; 0 keeps every page in memory.
    int SwapPages() const { return FSwapPages; }
    void SetSwapPages(int v);
    // Folder of the swap file; empty = the temporary folder.
    const QString& SwapPath() const { return FSwapPath; }
    void SetSwapPath(const QString& v) { FSwapPath = v; }
    // JPEG file drawn behind the pages; also set on the current page.
    const QString& Background() const { return FBackground; }
    void SetBackground(const QString& v);
    bool PrintBackground() const { return FPrintBackground; }
    void SetPrintBackground(bool v) { FPrintBackground = v; }

    TPageSentToPrinter OnPageSentToPrinter;
    TNotifyEvent OnBeginDoc;
    TNotifyEvent OnEndDoc;
    TNotifyEvent OnNewPage;
    TNotifyEvent OnPrint;
    TNotifyEvent OnPrintHeader;
    TNotifyEvent OnPrintFooter;
    TOnParseText OnParseText;

    // ---- public state ----
    QString Subject;
    QString Keywords;
    bool Printing() const { return FPrinting; }
    bool Preparing() const { return FPreparing; }
    void SetPreparing(bool v) { FPreparing = v; }
    // Index of the current page; -1 when there is none.
    int CurrentPageIndex() const { return FCurrentPage; }
    void SetCurrentPageIndex(int v) { FCurrentPage = v; }

    // ---- documents and pages ----
    void BeginDoc();
    void NewPage();
    // Adds a page whose canvas opens beside the others; it becomes the
    // current page. Returns its canvas index.
    int NewSidePage();
    void EndDoc();
    // BeginDoc, OnPrint and EndDoc (also when OnPrint fails).
    virtual void Execute();
    // Drops the pages; raises while a document is open.
    void Reset();
    int PageCount() const;
    int CurrentPageNumber() const { return FCurrentPage + 1; }
    TvxPage* Pages(int index) const;
    TvxPages* PageList() const { return FPages.get(); }

    // ---- canvases ----
    // The open canvas at CanvasIndex; only while a document is open or a page
    // is being prepared.
    TCanvas* Canvas() const;
    int CanvasIndex() const { return FCanvasIndex; }
    void SetCanvasIndex(int v);
    int OpenCanvasCount() const { return int(FCanvases.size()); }
    TvxMetafileCanvas* OpenCanvas(int index) const;
    // Opens a canvas on a metafile with the store's reference device, font,
    // pen and brush, and appends it to the open canvases (page preparation).
    TvxMetafileCanvas* OpenCanvasOn(TMetafile* metafile, TvxPage* page = nullptr);
    // Finishes and closes every open canvas, drawing its rules first.
    void CloseCanvases();

    // ---- rules ----
    // A line of a frame, drawn on the current canvas when its page is
    // finished, over everything else of the page: a fill drawn later (the
    // next record's opaque objects or band background) would cover it, or
    // share its pixel row once the page is viewed at a lower resolution
    // than it was recorded in.
    void DrawRule(const TPen* pen, const TPoint& from, const TPoint& to);

    // ---- units ----
    int MMToPixH(int value) const;
    int MMToPixV(int value) const;
    int PixToMMH(int value) const;
    int PixToMMV(int value) const;
    int ReferenceDpiX() const { return FDpiX; }
    int ReferenceDpiY() const { return FDpiY; }
    // The resolution pages are laid out in unless one is pinned: that of a
    // common printer, so that text keeps its line breaks at any zoom.
    static constexpr int LayoutDpi = 600;
    // Pins the reference resolution (0, 0 is LayoutDpi again); it takes
    // effect at the next document or printer selection.
    void SetFixedReferenceDpi(int dpiX, int dpiY);
    void UpdateReferenceDPI();

    // ---- printers ----
    IPrinterSystem* PrinterSystem() const { return FSystem.get(); }
    // Uses another printer system (and reads again whether printers exist).
    void SetPrinterSystem(std::shared_ptr<IPrinterSystem> system);
    bool PrintersInstalled() const { return FPrintersInstalled; }
    TStrings* GetPrinters();
    QString GetPrinterName() const;
    int PrinterIndex() const;
    void SetPrinterIndex(int index);
    const std::vector<TPrinterPaper>& PaperList() const { return FPaperList; }
    void RefreshPaperList();
    const QString& DeviceName() const { return FDevice; }
    const QString& DriverName() const { return FDriver; }
    const QString& PortName() const { return FPort; }
    // The printer paper matched to the page settings (filled when printing).
    uint16_t PaperCode = 256;
    QString PaperName;
    int PaperWidth = 0;
    int PaperHeight = 0;

    // ---- events ----
    virtual void DoPageSentToPrinter(int pageNumber);
    virtual void DoBeginDoc();
    virtual void DoEndDoc();
    virtual void DoNewPage();
    virtual void DoParseText(QString& text);
    virtual void DoPrintHeader();
    virtual void DoPrintFooter();

private:
    struct TRule
    {
        TColor Color;
        TPenMode Mode;
        TPenStyle Style;
        int Width;
        TPoint From;
        TPoint To;
    };
    struct TOpenCanvas
    {
        std::unique_ptr<TvxMetafileCanvas> Canvas;
        TvxPage* Page;
        std::vector<TRule> Rules;
    };

    QString FTitle;
    uint32_t FCopies = 1;
    bool FCollate = false;
    bool FDuplex = false;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    int FFontEscapement = 0;
    int FFontWidth = 0;
    std::unique_ptr<TvxPageSettings> FPageSettings;
    QString FPagesToPrint;
    int FSwapPages = 0;
    QString FSwapPath;
    QString FBackground;
    bool FPrintBackground = false;

    bool FPrinting = false;
    bool FPreparing = false;
    int FCurrentPage = -1;
    std::vector<TOpenCanvas> FCanvases;
    int FCanvasIndex = 0;
    std::unique_ptr<TvxPages> FPages;

    std::shared_ptr<IPrinterSystem> FSystem;
    bool FPrintersInstalled = false;
    int FDpiX = 96;
    int FDpiY = 96;
    int FFixedDpiX = 0;
    int FFixedDpiY = 0;
    std::vector<TPrinterPaper> FPaperList;
    std::unique_ptr<TStringList> FPrinterNames;
    QString FDevice, FDriver, FPort;

    int AddPage();
    // The index of the canvas at CanvasIndex; raises as Canvas does.
    size_t CurrentCanvasIndex() const;
    static void DrawRules(TOpenCanvas& canvas);
    void FontChanged();
    void PenChanged();
    void BrushChanged();
    void ApplyFontEscapementAndWidth(TCanvas* canvas);
    void ReadDeviceNames();
};
