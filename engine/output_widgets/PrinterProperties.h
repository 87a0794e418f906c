#pragma once
// The output windows: the printer driver's paper dialog for the page store,
// and the text dialog of PDF fields ("Insert text").

#include "platform/classes/Alignment.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TvxPrinter;

// Shows the selected printer's paper dialog with the page store's paper and
// duplex; on OK the page settings take the chosen paper and Duplex the
// chosen duplex mode. Without a printer of the print service nothing happens.
void ShowPrinterProperties(TvxPrinter& printer);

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
