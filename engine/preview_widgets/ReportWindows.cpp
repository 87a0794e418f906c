/*
 * Puts the windowed parts of the report engine in place. InstallReportWindows registers the
 * message and dialog presenters, the PDF input form, a Qt print-job printer system, the chart
 * painter and ShowReportPreview as the report's preview handler. ShowReportPreview builds a modal
 * preview on the report's printer and routes its print notification back into the report.
 */
#include "engine/preview_widgets/ReportWindows.h"

#include "engine/charts_widgets/QtChartPainter.h"
#include "engine/output_widgets/PrinterProperties.h"
#include "engine/output_widgets/QtPrintJob.h"
#include "engine/pages/PrinterSystem.h"
#include "engine/preview_widgets/PrintPreview.h"
#include "engine/report/Report.h"
#include "engine/widgets/DevezDialogWidget.h"
#include "engine/widgets/MessageBoxDialog.h"

#include <memory>

void ShowReportPreview(TvxrReport* report)
{
    TvxPrintPreview preview(nullptr);
    preview.SetPrinter(report->Printer());
    preview.OnPrint = [report](TObject* sender, TPrintType printType, const QString& fileName) {
        report->DoPreviewPrint(sender, int(printType), fileName);
    };
    preview.ShowModal();
}

void InstallReportWindows()
{
    // A function-local static is initialised only once, even under concurrent calls, so later
    // calls register nothing a second time.
    static const bool installed = [] {
        InstallWidgetMessagePresenter();
        InstallWidgetDevezDialogFactory();
        InstallPdfEditInputForm();
        SetDefaultPrinterSystem(std::make_shared<TQtPrintJobSystem>());
        InstallChartPainter();
        SetReportPreviewHandler(&ShowReportPreview);
        return true;
    }();
    (void)installed;
}
