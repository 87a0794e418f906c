#pragma once
// The start-up call of a program that shows windows, beside
// InstallReportServices (data/startup): after it, boxes and the progress
// dialog are real windows, a click on a PDF field asks in "Insert text",
// the page store knows the system's printers, charts draw through Qt
// Charts, and TvxrReport::Preview opens the print preview. A program calls
// it once its application object exists; batch runs never do.

class TvxrReport;

void InstallReportWindows();

// The preview of a report's pages (the report's preview handler): a
// TvxPrintPreview on the report's page store, shown modally, whose print
// notification reaches the report's DoPreviewPrint.
void ShowReportPreview(TvxrReport* report);
