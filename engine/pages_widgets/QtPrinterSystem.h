#pragma once
// The printers of the system's print service (CUPS through Qt's print
// support), for the programs to install as the page store's printer system:
//     SetDefaultPrinterSystem(std::make_shared<TQtPrinterSystem>());

#include "engine/pages/PrinterSystem.h"

#include <QList>
#include <QPrinterInfo>

#include <memory>

class QPrinter;

// The page offsets and printable area of a Qt printer at its resolution.
TPrinterOffsets PrinterOffsetsOf(const QPrinter& printer);

// The printer list is read from the print service at every call of
// Printers(), so printers added or removed while a program runs are seen;
// the selection follows its printer by name.
class TQtPrinterSystem : public IPrinterSystem
{
public:
    TQtPrinterSystem();
    ~TQtPrinterSystem() override;

    QStringList Printers() const override;
    int DefaultPrinter() const override;
    int PrinterIndex() const override { return SelectedIndex(); }
    void SelectPrinter(int index) override;
    void ResetDeviceMode() override;
    int DpiX() const override;
    int DpiY() const override;
    std::vector<TPrinterPaper> Papers() const override;
    TPrinterOffsets Offsets() const override;
    QString DeviceName() const override;
    QString DriverName() const override;
    QString PortName() const override;

    // The selected printer (nullptr when none), for printing.
    QPrinter* Printer() const { return FPrinter.get(); }
    // What the print service says of the selected printer now (a null info
    // when it is gone).
    QPrinterInfo SelectedInfo() const;

private:
    mutable QList<QPrinterInfo> FInfos;
    // The selection is the printer's name; its place in the list is found
    // from it, so the two never disagree after the list is read again.
    QString FSelectedName;
    std::unique_ptr<QPrinter> FPrinter;

    void ReadPrinters() const;
    // The selected printer's place in the list read last; -1 when it is not there.
    int SelectedIndex() const;
};
