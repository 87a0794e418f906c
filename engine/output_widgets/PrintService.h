#pragma once
// Handing a finished document to the system's print service (CUPS). Jobs on
// its printers are drawn into a PDF file first and given to the service in
// one piece at the end, so a printer that cannot take the job is reported
// and nothing half-done is left queued.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QPageLayout;

using TPrintServiceOptions = QList<QPair<QByteArray, QByteArray>>;

// The service's options for a job on the given page layout: the paper
// ("media") and the sides. Copies, collation and page ranges are never among
// them: the document already holds every side in its order.
TPrintServiceOptions PrintServiceOptions(const QPageLayout& layout, bool duplex);

// Empty when the print service answers; else what keeps it from taking jobs
// ("The print service at <server> does not answer.").
QString PrintServiceProblem();

// Queues the PDF file on the printer; returns the job's number. Raises
// EPrinter with the service's own reason when the printer does not take it.
int SubmitToPrintService(const QString& printer, const QString& pdfFile, const QString& title,
                         const TPrintServiceOptions& options);
