#pragma once
// The report's PDF export (TvxrReport::ExportToPDF) and the set-up that
// wires the output layer into the report engine.

#include <QString>

class TvxrReport;

// Runs the report unless its page store holds an open document, ends an
// open document and writes every page to the PDF file, with the report
// page's Title, Subject and Keywords as the document information.
void ExportReportToPdf(TvxrReport* report, const QString& fileName);

// Makes the report engine export through this layer and registers the PDF
// field object; the programs call it once at start-up.
void InstallReportOutput();
