#pragma once
// The interactive preview of a page store's pages.
//
// TvxPrintPreview is the component a report (or a program) fills in and
// shows: the page store, the page to start on, the zoom, and the OnPrint
// notification that a print or an export took place. Its window,
// TPrintPreviewForm, shows one prepared page at a time with zoom, paging
// (the Prior and Next buttons repeat while held: after 500 ms, then every
// 100 ms), rulers in millimetres, a grid, a margins overlay and a status
// bar; a click on a special object of the page (a PDF field) acts on it,
// a click elsewhere zooms in, a right click zooms out. Print and the PDF
// and JPEG exports ask for the pages in TPrintFromPreview; their failures
// are shown in the error box and the preview stays open.
//
// The page image is the prepared page's metafile replayed at the size it is
// shown, kept until the page, the zoom or the window size changes.

#include "engine/base/Timers.h"
#include "platform/classes/Component.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;
class TMetafile;
class TPrintPreviewForm;
class TvxPrinter;
class TvxRuler;

enum TZoom { tzWholePage, tzPageWidth, tzZoomPercent };
enum TPrintType { ptPrint, ptPdf, ptJpg, ptPdfMail, ptJpgMail };
using TOnPrint = std::function<void(TObject* sender, TPrintType printType, const QString& fileName)>;

class TvxPrintPreview : public TComponent
{
    LM_CLASS(TvxPrintPreview)
public:
    explicit TvxPrintPreview(TComponent* owner);
    ~TvxPrintPreview() override;

    // The page store shown; becomes nullptr when it is freed (an open window
    // then closes).
    TvxPrinter* Printer() const { return FPrinter; }
    void SetPrinter(TvxPrinter* value);
    int CurrentPreviewPage() const { return FCurrentPreviewPage; }
    void SetCurrentPreviewPage(int value) { FCurrentPreviewPage = value; }
    TZoom Zoom() const { return FZoom; }
    void SetZoom(TZoom value) { FZoom = value; }
    int ZoomPercent() const { return FZoomPercent; }
    // Values of 10 or less and of 500 or more are ignored.
    void SetZoomPercent(int value);
    bool DrawShadow() const { return FDrawShadow; }
    void SetDrawShadow(bool value) { FDrawShadow = value; }
    bool EmailEnabled() const { return FEmailEnabled; }
    void SetEmailEnabled(bool value) { FEmailEnabled = value; }
    TOnPrint OnPrint;

    bool ShowRulers = true;
    bool ShowGrid = false;

    // Open the window (modally through the modal runner, or not). Raise
    // "Printer not assigned" without a page store; a store without pages
    // cannot be previewed (the page-index error of PreparePage).
    void ShowModal();
    void Show();
    // The open window, if any.
    TPrintPreviewForm* Form() const { return FForm; }

    // The exports of the window: range kind 0 every page, 1 the current
    // preview page, 2 the pages of pagesText ("2-3,5").
    // A selection of no pages ("2-1") writes nothing and raises why.
    void ExportToPdf(const QString& fileName, const QString& pagesText, int rangeKind);
    QStringList ExportJpg(const QString& fileName, const QString& pagesText, int rangeKind);
    // The files ExportJpg writes for the same choice, in order.
    QStringList JpgFileNames(const QString& fileName, const QString& pagesText, int rangeKind);
    // Raises when the range selects no page (or a page that is not there),
    // saying what there is nothing to do ("export", "print").
    void CheckPagesChosen(const QString& pagesText, int rangeKind, const QString& what) const;
    void CheckExportPages(const QString& pagesText, int rangeKind) const;

    void DoPrint(TPrintType printType, const QString& fileName);
    void Notification(TComponent* component, TOperation operation) override;

private:
    TvxPrinter* FPrinter = nullptr;
    int FCurrentPreviewPage = 1;
    TZoom FZoom = tzWholePage;
    int FZoomPercent = 100;
    bool FDrawShadow = true;
    bool FEmailEnabled = false;
    QPointer<TPrintPreviewForm> FForm;

    TPrintPreviewForm* OpenForm();
};

class TPrintPreviewForm : public QDialog
{
    Q_OBJECT

public:
    // Designed sizes.
    // Breadth of the ruler panels (pHorz's height, pVert's width, the
    // corner's size) with the rulers shown and hidden.
    static constexpr int RulerBreadth = 38;
    static constexpr int HiddenRulerBreadth = 5;

    explicit TPrintPreviewForm(TvxPrintPreview* preview, QWidget* parent = nullptr);
    ~TPrintPreviewForm() override;

    TvxPrintPreview* Preview() const { return FPreview; }

    // The widgets, by their form names (tests and translators).
    QToolBar* ToolBar1() const { return FToolBar; }
    QToolButton* Button(const char* name) const;
    QToolButton* bZoomIn() const { return Button("bZoomIn"); }
    QToolButton* bZoomOut() const { return Button("bZoomOut"); }
    QToolButton* bPageWidth() const { return Button("bPageWidth"); }
    QToolButton* bWholePage() const { return Button("bWholePage"); }
    QToolButton* bFirst() const { return Button("bFirst"); }
    QToolButton* bPrior() const { return Button("bPrior"); }
    QToolButton* bNext() const { return Button("bNext"); }
    QToolButton* bLast() const { return Button("bLast"); }
    QToolButton* bRulers() const { return Button("bRulers"); }
    QToolButton* bGrid() const { return Button("bGrid"); }
    QToolButton* bMargins() const { return Button("bMargins"); }
    QToolButton* bPrint() const { return Button("bPrint"); }
    QToolButton* bPdf() const { return Button("bPdf"); }
    QToolButton* bJpg() const { return Button("bJpg"); }
    QToolButton* bEmail() const { return Button("bEmail"); }
    QToolButton* bClose() const { return Button("bClose"); }
    QMenu* PopupEmail() const { return FPopupEmail; }
    QWidget* pHorz() const { return FHorz; }
    QWidget* pVert() const { return FVert; }
    QLabel* lblUnits() const { return FUnits; }
    TvxRuler* HRuler() const { return FHRuler; }
    TvxRuler* VRuler() const { return FVRuler; }
    QScrollArea* ScrollBox1() const { return FScrollBox; }
    QWidget* PaintBox1() const { return FPaintBox; }
    QStatusBar* StatusBar1() const { return FStatusBar; }
    TvxTimer& Timer1() { return FTimer; }

    // What the window shows: the status text, the paper text of the status
    // bar, the page's size on the screen (without the 10 pixels of scroll
    // room), the page image replayed at that size.
    const QString& StatusText() const { return FStatusText; }
    QString PaperText() const;
    QSize PaintSize() const { return FPaintSize; }
    const QImage& PageImage();
    // The page in 0.1 mm under a point of the paint box.
    QPoint PageUnitsAt(const QPoint& paintBoxPoint) const;

    // The window's actions, as the buttons, keys and clicks run them.
    void PreparePage();
    void LayoutPage();
    void UpdateStatus();
    void GoFirst();
    void GoPrior();
    void GoNext();
    void GoLast();
    void ZoomIn();
    void ZoomOut();
    void ShowPageWidth();
    void ShowWholePage();
    void ToggleRulers();
    void ToggleGrid();
    void ToggleMargins();
    void PrintPages();
    // Ctrl+P without printers: "No printer is installed.", or why the
    // print service does not answer.
    void RefusePrintWithoutPrinters();
    void PrintThroughDialog(TvxPrinter& printer);
    void ExportPdf(bool forMail);
    void ExportJpg(bool forMail);
    // Asks whether an existing file an export writes may be replaced.
    bool ConfirmReplace(const QString& fileName);
    // A left click on the page at a point of the paint box.
    void ClickPage(const QPoint& paintBoxPoint);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TvxPrintPreview* FPreview;
    QToolBar* FToolBar = nullptr;
    QMenu* FPopupEmail = nullptr;
    QWidget* FRulerArea = nullptr;
    QWidget* FHorz = nullptr;
    QWidget* FCorner = nullptr;
    QWidget* FVert = nullptr;
    QLabel* FUnits = nullptr;
    TvxRuler* FHRuler = nullptr;
    TvxRuler* FVRuler = nullptr;
    QScrollArea* FScrollBox = nullptr;
    QWidget* FPaintBox = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QWidget* FStatusPanels[3] = {};
    TvxTimer FTimer;
    int FRepeatDirection = 0;   // -1 prior, 1 next, 0 none
    std::unique_ptr<TMetafile> FPage;
    QImage FPageImage;          // FPage replayed at FPaintSize (less the shadow)
    QImage FTile;               // the part of a large page around the view
    QRect FTileArea;
    QSize FTilePaintSize;
    QSize FPaintSize;
    QString FStatusText;

    // What the user chose for an export: the file, the pages, and whether
    // to open the document afterwards.
    struct TExportChoice
    {
        QString FileName;
        QString PagesText;
        int RangeKind;
        bool OpenDocument;
    };
    // The range dialog for an export (a TPrintFromPreview purpose), then the
    // save dialog; nothing when either is cancelled.
    std::optional<TExportChoice> AskExport(int purpose, const QString& extension, const QString& filter);
    // Opens an exported file with the desktop; says so when nothing can.
    void OpenExported(const QString& fileName);

    // A picture button: its accessible name (the caption) and its hint.
    QToolButton* AddButton(const char* name, const QString& caption, const QString& hint, bool checkable = false);
    void CreateToolBar();
    void CreateRulers();
    void CreateStatusBar();
    void UpdateButtons();
    void PlaceRulerArea();
    void PlaceRulers();
    void TurnPage(int page);
    void StartRepeat(int direction);
    void StopRepeat();
    void RepeatTick();
    bool HandleKey(QKeyEvent& key);
    // Pages up to this many pixels are kept whole; larger ones in tiles.
    static constexpr qint64 kWholePageImagePixels = 8'000'000;
    QImage RenderPage(const QRect& area) const;
    void DrawPageImage(QPainter& p);
    void PaintPage(QPainter& p);
    void PaintGrid(QPainter& p);
    void PaintMargins(QPainter& p);
    void PaintStatusPanel(int index, QPainter& p, const QRect& r);
    int PageWidthMM() const;
    int PageHeightMM() const;
    int ScrollStep() const;
};
