#include "engine/output/PrintJob.h"

#include "engine/pages/Printer.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"

IPrintJobSource* PrintJobSource(TvxPrinter& printer)
{
    return dynamic_cast<IPrintJobSource*>(printer.PrinterSystem());
}

namespace {

class TRecordingJob : public IPrintJob
{
public:
    TRecordingJob(std::shared_ptr<TRecordingPrinterSystem::TJob> job, int dpiX, int dpiY, TPrinterOffsets offsets,
                  int paperWidthPx, int paperHeightPx, bool failBegin)
        : FJob(std::move(job)), FOffsets(offsets), FPaperW(paperWidthPx), FPaperH(paperHeightPx),
          FFailBegin(failBegin)
    {
        FJob->DpiX = dpiX;
        FJob->DpiY = dpiY;
    }

    void BeginDoc(const TPrintJobSetup& setup) override
    {
        if (FFailBegin)
            throw EPrinter(QStringLiteral("Printer not ready"));
        FJob->Setup = setup;
        StartSide();
    }
    TCanvas* Canvas() override { return FCanvas.get(); }
    void NewPage() override
    {
        FinishSide();
        StartSide();
    }
    void EndDoc() override
    {
        FinishSide();
        FJob->Ended = true;
    }
    void Abort() override
    {
        FinishSide();
        FJob->Aborted = true;
    }
    int DpiX() const override { return FJob->DpiX; }
    int DpiY() const override { return FJob->DpiY; }
    TPrinterOffsets Offsets() const override { return FOffsets; }

private:
    std::shared_ptr<TRecordingPrinterSystem::TJob> FJob;
    TPrinterOffsets FOffsets;
    int FPaperW, FPaperH;
    bool FFailBegin;
    std::shared_ptr<TMetafile> FSide;
    std::unique_ptr<TMetafileCanvas> FCanvas;

    void StartSide()
    {
        FSide = std::make_shared<TMetafile>();
        FSide->SetWidth(FPaperW);
        FSide->SetHeight(FPaperH);
        FCanvas = std::make_unique<TMetafileCanvas>(FSide.get(), FJob->DpiX, FJob->DpiY);
    }
    void FinishSide()
    {
        if (!FCanvas)
            return;
        FCanvas->Finish();
        FCanvas.reset();
        FJob->Sides.push_back(FSide);
        FSide.reset();
    }
};

} // namespace

std::unique_ptr<IPrintJob> TRecordingPrinterSystem::CreatePrintJob()
{
    auto job = std::make_shared<TJob>();
    FJobs.push_back(job);
    const TPrinterOffsets o = Offsets();
    const int w = o.PhysicalWidth > 0 ? o.PhysicalWidth : DpiX() * 827 / 100;
    const int h = o.PhysicalHeight > 0 ? o.PhysicalHeight : DpiY() * 1169 / 100;
    return std::make_unique<TRecordingJob>(job, DpiX(), DpiY(), o, w, h, FailBeginDoc);
}
