#include "engine/output_widgets/PrintService.h"

#include "platform/core/Exceptions.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

#include <cups/cups.h>

TPrintServiceOptions PrintServiceOptions(const QPageLayout& layout, bool duplex)
{
    TPrintServiceOptions options;
    // The PDF's pages already have the paper's size and orientation; the
    // paper name tells the service which tray's paper to use.
    const QPageSize size = layout.pageSize();
    if (size.isValid()) {
        QByteArray media = size.key().toUtf8();
        if (size.id() == QPageSize::Custom) {
            const QSizeF mm = size.size(QPageSize::Millimeter);
            media = QStringLiteral("Custom.%1x%2mm").arg(mm.width(), 0, 'f', 1).arg(mm.height(), 0, 'f', 1).toUtf8();
        }
        options.append({QByteArrayLiteral("media"), media});
    }
    QByteArray sides = QByteArrayLiteral("one-sided");
    if (duplex)
        sides = layout.orientation() == QPageLayout::Landscape ? QByteArrayLiteral("two-sided-short-edge")
                                                               : QByteArrayLiteral("two-sided-long-edge");
    options.append({QByteArrayLiteral("sides"), sides});
    return options;
}

QString PrintServiceProblem()
{
    const char* server = cupsServer();
    http_t* http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return QStringLiteral("The print service at %1 does not answer. Is it running?")
            .arg(QString::fromUtf8(server));
    httpClose(http);
    return QString();
}

int SubmitToPrintService(const QString& printer, const QString& pdfFile, const QString& title,
                         const TPrintServiceOptions& options)
{
    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    for (const auto& [name, value] : options)
        count = cupsAddOption(name.constData(), value.constData(), count, &cupsOptions);
    // A printer instance ("name/instance") is queued on its printer.
    const QByteArray queue = printer.section(u'/', 0, 0).toUtf8();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), QFile::encodeName(pdfFile).constData(),
                                   title.toUtf8().constData(), count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
    if (job <= 0)
        throw EPrinter(QStringLiteral("Printer %1 did not take the job: %2")
                           .arg(printer, QString::fromUtf8(cupsLastErrorString())));
    return job;
}
