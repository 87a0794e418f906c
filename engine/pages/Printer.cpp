#include "engine/pages/Printer.h"

#include "engine/pages/PagePacker.h"
#include "engine/pages/SwapFile.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/FontMetrics.h"
#include "platform/ini/BoundedFile.h"

#include <algorithm>

// ---- TSpecialPageObject, TvxMetafileCanvas ---------------------------------------------

const ClassInfo& TSpecialPageObject::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TSpecialPageObject, TObject>(QStringLiteral("TSpecialPageObject")).BuildAbstract();
    return info;
}

const ClassInfo& TvxMetafileCanvas::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxMetafileCanvas, TMetafileCanvas>(QStringLiteral("TvxMetafileCanvas")).BuildAbstract();
    return info;
}

// ---- TvxPage ------------------------------------------------------------------------------

const ClassInfo& TvxPage::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxPage, TObject>(QStringLiteral("TvxPage")).BuildAbstract();
    return info;
}

TvxPage::TvxPage(TvxPages* owner) : FOwner(owner), FMetafile(std::make_unique<TMetafile>()) {}

TvxPage::~TvxPage() = default;

TvxPage::TExtras::~TExtras()
{
    // Special objects go last first.
    while (!Special.empty())
        Special.pop_back();
}

TvxPage::TExtras& TvxPage::Extras()
{
    if (!FExtras)
        FExtras = std::make_unique<TExtras>();
    return *FExtras;
}

void TvxPage::DropImage()
{
    if (FMetafile) {
        FImageWidth = FMetafile->Width();
        FImageHeight = FMetafile->Height();
        FMetafile.reset();
    }
    FInMemory = false;
}

TMetafile& TvxPage::ImageObject()
{
    if (!FMetafile) {
        FMetafile = std::make_unique<TMetafile>();
        FMetafile->SetWidth(FImageWidth);
        FMetafile->SetHeight(FImageHeight);
    }
    return *FMetafile;
}

TMetafile* TvxPage::GetMetafile()
{
    if (FSwapped && !FInMemory)
        FOwner->SwapIn(this);
    else if (FPacked && !FInMemory)
        FOwner->Unpack(this);
    return &ImageObject();
}

qint64 TvxPage::MemorySize() const
{
    return (FMetafile ? FMetafile->Data().size() : 0) + (FExtras ? FExtras->PackedImage.size() : 0);
}

const QString& TvxPage::Background() const
{
    static const QString none;
    return FExtras ? FExtras->Background : none;
}

void TvxPage::SetBackground(const QString& v)
{
    // Read when the page is drawn, after the output was checked: an input
    // of the run from now on.
    NoteFileRead(v);
    if (FExtras || !v.isEmpty())
        Extras().Background = v;
}

int TvxPage::Width() const
{
    const TvxPageSettings* s = FOwner->Printer()->PageSettings();
    return Orientation() == s->Orientation() ? s->GetWidth() : s->GetHeight();
}

int TvxPage::Height() const
{
    const TvxPageSettings* s = FOwner->Printer()->PageSettings();
    return Orientation() == s->Orientation() ? s->GetHeight() : s->GetWidth();
}

TSpecialPageObject* TvxPage::SpecialObject(int index) const
{
    if (index < 0 || index >= SpecialObjectCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FExtras->Special[size_t(index)].get();
}

void TvxPage::AddSpecialObject(TSpecialPageObject* object)
{
    if (object)
        Extras().Special.emplace_back(object);
}

// ---- TvxPages -----------------------------------------------------------------------------

const ClassInfo& TvxPages::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxPages, TObject>(QStringLiteral("TvxPages")).BuildAbstract();
    return info;
}

TvxPages::TvxPages(TvxPrinter* printer) : FPrinter(printer) {}

TvxPages::~TvxPages()
{
    FWindow.clear();
    while (!FPages.empty())
        FPages.pop_back();
    FSwap.reset();
}

TvxPage* TvxPages::Items(int index) const
{
    if (index < 0 || index >= int(FPages.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FPages[size_t(index)].get();
}

TvxPage* TvxPages::Add()
{
    FPages.push_back(std::make_unique<TvxPage>(this));
    TvxPage* page = FPages.back().get();
    EnterWindow(page, page);
    return page;
}

void TvxPages::Clear()
{
    FWindow.clear();
    while (!FPages.empty())
        FPages.pop_back();
    FSwap.reset();
    if (FPrinter->SwapPages() > 0)
        OpenSwapFile();
}

void TvxPages::OpenSwapFile()
{
    FSwap = TvxSwapFile::Create(FPrinter->SwapPath());
}

QString TvxPages::SwapFileName() const
{
    return FSwap ? FSwap->FileName() : QString();
}

void TvxPages::EnterWindow(TvxPage* page, TvxPage* keep)
{
    const auto it = std::find(FWindow.begin(), FWindow.end(), page);
    if (it != FWindow.end())
        FWindow.erase(it);
    FWindow.push_back(page);
    EnforceWindow(keep);
}

void TvxPages::EnforceWindow(TvxPage* keep)
{
    const int limit = FPrinter->SwapPages();
    const bool packing = limit <= 0;
    const size_t size = packing ? size_t(UnpackedPages) : size_t(limit);
    size_t i = 0;
    while (FWindow.size() > size && i < FWindow.size()) {
        TvxPage* p = FWindow[i];
        // A page still being drawn stays in memory.
        if (p == keep || p->FCanvasOpen) {
            ++i;
            continue;
        }
        if (packing)
            Pack(p);
        else
            SwapOut(p);
        FWindow.erase(FWindow.begin() + qsizetype(i));
    }
}

void TvxPages::Pack(TvxPage* page)
{
    if (page->FCanvasOpen || !page->FInMemory)
        return;
    // A page written to the swap file before reads back from there.
    if (!page->FSwapped) {
        if (!FPacker)
            FPacker = std::make_unique<TPagePacker>();
        QByteArray packed = FPacker->Pack(page->ImageObject().Data());
        if (packed.isEmpty())
            return;   // stays as it is, in the window no more
        page->Extras().PackedImage = std::move(packed);
        page->FPacked = true;
    }
    page->DropImage();
}

void TvxPages::Unpack(TvxPage* page)
{
    if (!page->FPacked || page->FInMemory)
        return;
    if (!FPacker)
        FPacker = std::make_unique<TPagePacker>();
    QByteArray image = FPacker->Unpack(page->Extras().PackedImage);
    page->ImageObject().SetRecorded(std::move(image));
    // The image as it is now is the page's one: packed again when it leaves.
    page->FExtras->PackedImage = QByteArray();
    page->FPacked = false;
    page->FInMemory = true;
    EnterWindow(page, page);
}

qint64 TvxPages::MemorySize() const
{
    qint64 total = 0;
    for (const auto& page : FPages)
        total += page->MemorySize();
    return total;
}

void TvxPages::SwapOut(TvxPage* page)
{
    if (page->FCanvasOpen)
        return;
    if (page->FInMemory && !page->FSwapped) {
        // Each page is written once; later it only leaves memory again.
        if (!FSwap)
            OpenSwapFile();
        const QByteArray& data = page->ImageObject().Data();
        if (quint64(data.size()) > 0xFFFFFFFFu)
            throw EInOutError(QStringLiteral("A page is too large for the page swap file."));
        page->FSwapOffset = FSwap->Append(data);
        page->FSwapSize = quint32(data.size());
        page->FSwapped = true;
    }
    // The metafile object goes too: a swapped page keeps where its image is.
    page->DropImage();
}

void TvxPages::SwapIn(TvxPage* page)
{
    if (!page->FSwapped || page->FInMemory)
        return;
    if (!FSwap)
        throw EInOutError(QStringLiteral("The page swap file is not open."));
    TMetafile& image = page->ImageObject();
    const int w = image.Width(), h = image.Height();
    if (page->FSwapSize > 0)
        image.LoadFromBytes(FSwap->Read(page->FSwapOffset, page->FSwapSize));
    image.SetWidth(w);
    image.SetHeight(h);
    page->FInMemory = true;
    EnterWindow(page, page);
}

// ---- TvxPrinter ---------------------------------------------------------------------------

const ClassInfo& TvxPrinter::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxPrinter, TComponent>(QStringLiteral("TvxPrinter"))
            .String(QStringLiteral("Title"), &TvxPrinter::Title, &TvxPrinter::SetTitle)
            .Integer(QStringLiteral("Copies"), &TvxPrinter::Copies, &TvxPrinter::SetCopies, 1)
            .Type(QStringLiteral("Cardinal"))
            .Boolean(QStringLiteral("Collate"), &TvxPrinter::Collate, &TvxPrinter::SetCollate, false)
            .Boolean(QStringLiteral("Duplex"), &TvxPrinter::Duplex, &TvxPrinter::SetDuplex, false)
            .Object(QStringLiteral("Font"), &TvxPrinter::Font, &TvxPrinter::SetFont, TFont::StaticClassInfo())
            .Object(QStringLiteral("Pen"), &TvxPrinter::Pen, &TvxPrinter::SetPen, TPen::StaticClassInfo())
            .Object(QStringLiteral("Brush"), &TvxPrinter::Brush, &TvxPrinter::SetBrush, TBrush::StaticClassInfo())
            .Integer(QStringLiteral("FontEscapement"), &TvxPrinter::FontEscapement, &TvxPrinter::SetFontEscapement, 0)
            .Integer(QStringLiteral("FontWidth"), &TvxPrinter::FontWidth, &TvxPrinter::SetFontWidth, 0)
            .Object(QStringLiteral("PageSettings"), &TvxPrinter::PageSettings, nullptr,
                    TvxPageSettings::StaticClassInfo())
            .String(QStringLiteral("PagesToPrint"), &TvxPrinter::PagesToPrint, &TvxPrinter::SetPagesToPrint)
            .Integer(QStringLiteral("SwapPages"), &TvxPrinter::SwapPages, &TvxPrinter::SetSwapPages, 0)
            .String(QStringLiteral("SwapPath"), &TvxPrinter::SwapPath, &TvxPrinter::SetSwapPath)
            .String(QStringLiteral("Background"), &TvxPrinter::Background, &TvxPrinter::SetBackground)
            .Type(QStringLiteral("TJPGFileName"))
            .Boolean(QStringLiteral("PrintBackground"), &TvxPrinter::PrintBackground,
                     &TvxPrinter::SetPrintBackground, false)
            .Build();
    return info;
}

TvxPrinter::TvxPrinter(TComponent* owner)
    : TComponent(owner), FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()), FPageSettings(std::make_unique<TvxPageSettings>()),
      FPages(std::make_unique<TvxPages>(this)), FPrinterNames(std::make_unique<TStringList>())
{
    FFont->SetName(QStringLiteral("Arial"));
    FFont->SetSize(10);
    FFont->SetCharset(DEFAULT_CHARSET);
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    FPen->OnChange = [this](TObject*) { PenChanged(); };
    FBrush->OnChange = [this](TObject*) { BrushChanged(); };
    FSystem = DefaultPrinterSystem();
    FPrintersInstalled = !FSystem->Printers().isEmpty();
    UpdateReferenceDPI();
    SetPrinterIndex(-1);
}

TvxPrinter::~TvxPrinter()
{
    CloseCanvases();
    FPages.reset();   // deletes the swap file
}

void TvxPrinter::SetCopies(uint32_t v)
{
    if (v == 0 || FPrinting)
        return;
    FCopies = v;
}

void TvxPrinter::SetFontEscapement(int v)
{
    if (StoreIfChanged(FFontEscapement, v))
        FontChanged();
}

void TvxPrinter::SetFontWidth(int v)
{
    if (StoreIfChanged(FFontWidth, v))
        FontChanged();
}

void TvxPrinter::SetSwapPages(int v)
{
    FSwapPages = std::max(0, v);
    // Raised during a document: pages already stored leave memory too (the
    // swap file is opened when the first one is written).
    FPages->EnforceWindow();
}

void TvxPrinter::SetBackground(const QString& v)
{
    NoteFileRead(v);
    FBackground = v;
    // Without a page the value waits for the next one.
    if (FCurrentPage >= 0 && FCurrentPage < FPages->Count())
        FPages->Items(FCurrentPage)->SetBackground(v);
}

// ---- documents ------------------------------------------------------------------------------

void TvxPrinter::Reset()
{
    if (FPrinting)
        throw EPrinter(QStringLiteral("Can't reset printer while printing in progress."));
    FPages->Clear();
    FCurrentPage = -1;
}

void TvxPrinter::BeginDoc()
{
    Reset();
    FPrinting = true;
    try {
        UpdateReferenceDPI();
        DoBeginDoc();
        NewPage();
    } catch (...) {
        // A document that could not start is not left open.
        for (TOpenCanvas& c : FCanvases)
            if (c.Page)
                c.Page->FCanvasOpen = false;
        FCanvases.clear();
        FPrinting = false;
        throw;
    }
}

void TvxPrinter::NewPage()
{
    CloseCanvases();
    FCurrentPage = AddPage();
    FCanvasIndex = 0;
    DoNewPage();
}

int TvxPrinter::NewSidePage()
{
    FCurrentPage = AddPage();
    return OpenCanvasCount() - 1;
}

void TvxPrinter::EndDoc()
{
    try {
        CloseCanvases();
    } catch (...) {
        FPrinting = false;
        throw;
    }
    DoEndDoc();
    FPrinting = false;
}

void TvxPrinter::Execute()
{
    if (!OnPrint)
        throw EPrinter(QStringLiteral("OnPrint method not assigned."));
    BeginDoc();
    try {
        OnPrint(this);
    } catch (...) {
        EndDoc();
        throw;
    }
    EndDoc();
}

int TvxPrinter::AddPage()
{
    TvxPage* page = FPages->Add();
    TMetafile* mf = page->Metafile();
    mf->SetWidth(MMToPixH(FPageSettings->GetWidth()));
    mf->SetHeight(MMToPixV(FPageSettings->GetHeight()));
    page->SetOrientation(FPageSettings->Orientation());
    page->SetBackground(FBackground);
    TvxMetafileCanvas* canvas = OpenCanvasOn(mf, page);
    // A page starts white and unframed: the pen and brush the last object
    // of the previous page left set belong to no page. The paper is left
    // unpainted (every output starts on white), so that a background
    // picture, drawn under the page's records when the page is prepared and
    // perhaps named only after the page began, stays in view.
    const TBrush paper;
    canvas->Brush()->Assign(&paper);
    canvas->Pen()->SetStyle(psClear);
    canvas->SetPen(FPen.get());
    canvas->SetBrush(FBrush.get());
    FontChanged();
    return FPages->Count() - 1;
}

int TvxPrinter::PageCount() const
{
    return FPages->Count();
}

TvxPage* TvxPrinter::Pages(int index) const
{
    return FPages->Items(index);
}

// ---- canvases ---------------------------------------------------------------------------------

TCanvas* TvxPrinter::Canvas() const
{
    return FCanvases[CurrentCanvasIndex()].Canvas.get();
}

size_t TvxPrinter::CurrentCanvasIndex() const
{
    if (!FPrinting && !FPreparing)
        throw EPrinter(QStringLiteral("Canvas not accessible if printing not in progress."));
    if (FCanvasIndex < 0 || FCanvasIndex >= int(FCanvases.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(FCanvasIndex));
    return size_t(FCanvasIndex);
}

void TvxPrinter::SetCanvasIndex(int v)
{
    // Checked against the open canvases, so a valid index always names one.
    if (v < 0 || v >= int(FCanvases.size()))
        throw EPrinter(QStringLiteral("Canvas index out of bounds (%1)").arg(v));
    FCanvasIndex = v;
}

TvxMetafileCanvas* TvxPrinter::OpenCanvas(int index) const
{
    if (index < 0 || index >= int(FCanvases.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FCanvases[size_t(index)].Canvas.get();
}

TvxMetafileCanvas* TvxPrinter::OpenCanvasOn(TMetafile* metafile, TvxPage* page)
{
    auto canvas = std::make_unique<TvxMetafileCanvas>(metafile, FDpiX, FDpiY);
    canvas->Font()->SetPixelsPerInch(FDpiY);
    canvas->SetFont(FFont.get());
    canvas->SetPen(FPen.get());
    canvas->SetBrush(FBrush.get());
    if (page)
        page->FCanvasOpen = true;
    FCanvases.push_back({std::move(canvas), page});
    return FCanvases.back().Canvas.get();
}

void TvxPrinter::CloseCanvases()
{
    std::vector<TOpenCanvas> closing = std::move(FCanvases);
    FCanvases.clear();
    for (TOpenCanvas& c : closing) {
        DrawRules(c);
        c.Canvas->Finish();
        if (c.Page)
            c.Page->FCanvasOpen = false;
    }
    closing.clear();
    FPages->EnforceWindow();
}

// ---- rules -------------------------------------------------------------------------------------

void TvxPrinter::DrawRule(const TPen* pen, const TPoint& from, const TPoint& to)
{
    FCanvases[CurrentCanvasIndex()].Rules.push_back({pen->Color(), pen->Mode(), pen->Style(), pen->Width(), from, to});
}

void TvxPrinter::DrawRules(TOpenCanvas& open)
{
    if (open.Rules.empty())
        return;
    TvxMetafileCanvas& canvas = *open.Canvas;
    // Whatever the last object left open or clipped does not take the rules.
    if (canvas.InPath())
        canvas.AbortPath();
    if (canvas.HasClip())
        canvas.ExtSelectClipRgn(RGN_COPY);
    // Nor does its brush: the gaps of a dotted rule show what lies beneath.
    canvas.SetBkMode(TRANSPARENT);
    TPen pen;
    for (const TRule& rule : open.Rules) {
        pen.SetColor(rule.Color);
        pen.SetMode(rule.Mode);
        pen.SetStyle(rule.Style);
        pen.SetWidth(rule.Width);
        canvas.SetPen(&pen);
        canvas.MoveTo(rule.From.x(), rule.From.y());
        canvas.LineTo(rule.To.x(), rule.To.y());
    }
    open.Rules.clear();
}

void TvxPrinter::FontChanged()
{
    if (!FPrinting && !FPreparing)
        return;
    for (TOpenCanvas& c : FCanvases) {
        c.Canvas->SetFont(FFont.get());
        if (FFontEscapement != 0 || FFontWidth != 0)
            ApplyFontEscapementAndWidth(c.Canvas.get());
    }
}

void TvxPrinter::PenChanged()
{
    if (!FPrinting && !FPreparing)
        return;
    for (TOpenCanvas& c : FCanvases)
        c.Canvas->SetPen(FPen.get());
}

void TvxPrinter::BrushChanged()
{
    if (!FPrinting && !FPreparing)
        return;
    for (TOpenCanvas& c : FCanvases)
        c.Canvas->SetBrush(FBrush.get());
}

void TvxPrinter::ApplyFontEscapementAndWidth(TCanvas* canvas)
{
    TLogFont lf = LogFontFromFont(*canvas->Font());
    if (FFontEscapement != 0) {
        lf.Escapement = FFontEscapement;
        lf.Orientation = FFontEscapement;
    }
    if (FFontWidth != 0) {
        const int natural = lf.Width != 0 ? lf.Width : TFontMetrics::For(lf)->Metric().tmAveCharWidth;
        lf.Width = RoundCoord(natural * double(FFontWidth) / 100.0);
    }
    AssignLogFont(*canvas->Font(), lf);
}

// ---- units --------------------------------------------------------------------------------------

int TvxPrinter::MMToPixH(int value) const
{
    return int(DivRoundHalfEven(int64_t(value) * FDpiX, 254));
}

int TvxPrinter::MMToPixV(int value) const
{
    return int(DivRoundHalfEven(int64_t(value) * FDpiY, 254));
}

int TvxPrinter::PixToMMH(int value) const
{
    return int(DivRoundHalfEven(int64_t(value) * 254, FDpiX));
}

int TvxPrinter::PixToMMV(int value) const
{
    return int(DivRoundHalfEven(int64_t(value) * 254, FDpiY));
}

void TvxPrinter::SetFixedReferenceDpi(int dpiX, int dpiY)
{
    FFixedDpiX = std::max(0, dpiX);
    FFixedDpiY = std::max(0, dpiY > 0 ? dpiY : dpiX);
    if (!FPrinting)
        UpdateReferenceDPI();
}

void TvxPrinter::UpdateReferenceDPI()
{
    if (FFixedDpiX > 0) {
        FDpiX = FFixedDpiX;
        FDpiY = FFixedDpiY;
    } else {
        // Never the device's: a layout that followed the printer or the screen
        // would break lines and pages differently in the preview and in print.
        FDpiX = LayoutDpi;
        FDpiY = LayoutDpi;
    }
    FDpiX = std::max(1, FDpiX);
    FDpiY = std::max(1, FDpiY);
}

// ---- printers -------------------------------------------------------------------------------------

void TvxPrinter::SetPrinterSystem(std::shared_ptr<IPrinterSystem> system)
{
    FSystem = system ? std::move(system) : std::make_shared<TNoPrinterSystem>();
    FPrintersInstalled = !FSystem->Printers().isEmpty();
    FPaperList.clear();
    FDevice.clear();
    FDriver.clear();
    FPort.clear();
    UpdateReferenceDPI();
    SetPrinterIndex(-1);
}

TStrings* TvxPrinter::GetPrinters()
{
    FPrinterNames->Clear();
    for (const QString& name : FSystem->Printers())
        FPrinterNames->Add(name);
    return FPrinterNames.get();
}

QString TvxPrinter::GetPrinterName() const
{
    const QStringList names = FSystem->Printers();
    const int i = FSystem->PrinterIndex();
    if (!FPrintersInstalled || i < 0 || i >= names.size())
        return QStringLiteral("No printers installed");
    return names[i];
}

int TvxPrinter::PrinterIndex() const
{
    return FPrintersInstalled ? FSystem->PrinterIndex() : -1;
}

void TvxPrinter::SetPrinterIndex(int index)
{
    if (!FPrintersInstalled)
        return;
    FSystem->SelectPrinter(index);
    FSystem->ResetDeviceMode();
    UpdateReferenceDPI();
    RefreshPaperList();
    ReadDeviceNames();
}

void TvxPrinter::RefreshPaperList()
{
    FPaperList = FPrintersInstalled ? FSystem->Papers() : std::vector<TPrinterPaper>();
}

void TvxPrinter::ReadDeviceNames()
{
    FDevice = FSystem->DeviceName();
    FDriver = FSystem->DriverName();
    FPort = FSystem->PortName();
}

// ---- events -------------------------------------------------------------------------------------------

void TvxPrinter::DoPageSentToPrinter(int pageNumber)
{
    if (OnPageSentToPrinter)
        OnPageSentToPrinter(this, pageNumber);
}

void TvxPrinter::DoBeginDoc()
{
    if (OnBeginDoc)
        OnBeginDoc(this);
}

void TvxPrinter::DoEndDoc()
{
    if (OnEndDoc)
        OnEndDoc(this);
}

void TvxPrinter::DoNewPage()
{
    if (OnNewPage)
        OnNewPage(this);
}

void TvxPrinter::DoParseText(QString& text)
{
    if (OnParseText)
        OnParseText(this, text);
}

void TvxPrinter::DoPrintHeader()
{
    if (OnPrintHeader)
        OnPrintHeader(this);
}

void TvxPrinter::DoPrintFooter()
{
    if (OnPrintFooter)
        OnPrintFooter(this);
}
