#include "engine/output/ReportExport.h"

#include "engine/output/PageExport.h"
#include "engine/output/PdfEditObjects.h"
#include "engine/pages/Printer.h"
#include "engine/report/Page.h"
#include "engine/report/Report.h"
#include "platform/core/Exceptions.h"

void ExportReportToPdf(TvxrReport* report, const QString& fileName)
{
    if (!report)
        throw Exception(QStringLiteral("No report to export."));
    if (!report->IsDocumentOpen())
        report->PrepareReport();
    TvxPrinter* printer = report->Printer();
    if (printer->Printing())
        printer->EndDoc();
    TPdfInfo info;
    if (const TvxrPage* page = report->ReportPage()) {
        info.Title = page->Title();
        info.Subject = page->Subject();
        info.Keywords = page->Keywords();
    }
    std::vector<int> pages;
    for (int p = 1; p <= printer->PageCount(); ++p)
        pages.push_back(p);
    ExportPagesToPdf(*printer, fileName, pages, info);
}

void InstallReportOutput()
{
    RegisterPdfExportObjects();
    SetReportPdfExporter(&ExportReportToPdf);
}
