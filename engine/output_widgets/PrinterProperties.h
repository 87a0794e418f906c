#pragma once
// The output windows: the printer driver's paper dialog for the page store,
// and the text dialog of PDF fields ("Insert text").

#include "engine/pages/PrinterSystem.h"
#include "platform/classes/Alignment.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TvxPrinter;

// The document settings of the selected printer: its papers (starting from
// the one that matches the report's page) and two-sided printing (offered
// when the printer has a duplex unit).
class TPrinterPropertiesForm : public QDialog
{
    Q_OBJECT
public:
    TPrinterPropertiesForm(TvxPrinter& printer, QWidget* parent = nullptr);

    QComboBox* cbPaper() const { return FPaper; }
    QCheckBox* cbDuplex() const { return FDuplex; }
    QPushButton* btnOk() const { return FOk; }
    QPushButton* btnCancel() const { return FCancel; }
    // The paper chosen (a custom size of the report when it matches none).
    TPrinterPaper ChosenPaper() const;
    bool ChosenDuplex() const;

private:
    std::vector<TPrinterPaper> FPapers;
    QComboBox* FPaper;
    QCheckBox* FDuplex;
    QPushButton* FOk;
    QPushButton* FCancel;
};

// Shows the selected printer's document settings with the page store's
// paper and duplex; on OK the page settings take the chosen paper
// (SelectPaperSize) and Duplex the two-sided choice. Nothing happens
// without a selected printer.
void ShowPrinterProperties(TvxPrinter& printer);
// Whether the selected printer can print on both sides (printers other than
// the print service's are asked nothing and offer it).
bool PrinterOffersDuplex(TvxPrinter& printer);

// "Insert text": the text of a PDF field in a memo.
class TPdfEditInputForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPdfEditInputForm(QWidget* parent = nullptr);
    QPlainTextEdit* eText() const { return FText; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* FText;
    QPushButton* FOk;
    QPushButton* FCancel;
};

// Installs the dialog as the question of PDF field clicks.
void InstallPdfEditInputForm();
