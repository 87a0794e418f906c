#include "engine/output_widgets/PrinterProperties.h"

#include "engine/output/PdfEditPrompt.h"
#include "engine/output/Printing.h"
#include "engine/output/PrintJob.h"
#include "engine/output_widgets/QtPrintJob.h"
#include "engine/pages/Printer.h"
#include "engine/widgets/ModalRunner.h"
#include "platform/core/Exceptions.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextOption>

#include <cmath>

void ShowPrinterProperties(TvxPrinter& printer)
{
    const TPrintJobSetup setup = ApplyDeviceMode(printer);
    auto* system = dynamic_cast<TQtPrinterSystem*>(printer.PrinterSystem());
    QPrinter* qprinter = system ? system->Printer() : nullptr;
    if (!qprinter)
        return;
    TQtPrintJob::ApplySetup(*qprinter, setup);
    QPageSetupDialog dialog(qprinter);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const QPageSize size = qprinter->pageLayout().pageSize();
    try {
        SelectPaperSize(printer, uint16_t(size.windowsId()));
    } catch (const EPrinter&) {
        // A paper the printer does not list by code: take its size.
        const QSizeF mm = size.size(QPageSize::Millimeter);
        TvxPageSettings* s = printer.PageSettings();
        s->SetPageSize(psCustom);
        s->SetPageWidth(int(std::lround(mm.width() * 10)));
        s->SetPageHeight(int(std::lround(mm.height() * 10)));
    }
    printer.SetDuplex(qprinter->duplex() == QPrinter::DuplexLongSide ||
                      qprinter->duplex() == QPrinter::DuplexShortSide);
}

TPdfEditInputForm::TPdfEditInputForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Insert text"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(564, 291);
    FText = new QPlainTextEdit(this);
    FText->setObjectName(QStringLiteral("eText"));
    FText->setGeometry(8, 16, 545, 225);
    FText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName(QStringLiteral("btnOk"));
    FOk->setGeometry(369, 252, 89, 28);
    FOk->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    FCancel->setGeometry(465, 252, 89, 28);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPdfEditInputForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FText->selectAll();
}

void InstallPdfEditInputForm()
{
    SetPdfEditTextPrompt([](QString& text, bool wordWrap, TAlignment alignment) {
        TPdfEditInputForm form(QApplication::activeWindow());
        form.eText()->setPlainText(text);
        form.eText()->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QTextOption option = form.eText()->document()->defaultTextOption();
        option.setAlignment(alignment == taCenter         ? Qt::AlignHCenter
                            : alignment == taRightJustify ? Qt::AlignRight
                                                          : Qt::AlignLeft);
        form.eText()->document()->setDefaultTextOption(option);
        if (RunModal(form) != QDialog::Accepted)
            return false;
        text = form.eText()->toPlainText();
        return true;
    });
}
