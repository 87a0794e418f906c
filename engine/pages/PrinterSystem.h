#pragma once
// The printers the page store can measure pages for and print to, reached
// through one small interface: the installed printers, the selected one, its
// resolution, its papers and its unprintable margins. The headless core holds
// the no-printer implementation (the screen's resolution) and a configurable
// one for tests; the programs inject the implementation over the system's
// print service (engine/pages_widgets).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// One paper a printer offers: its code (the paper numbers of device modes,
// 256 for a user-defined size), name and size in 0.1 mm.
struct TPrinterPaper
{
    uint16_t Code = 0;
    QString Name;
    int Width = 0;
    int Height = 0;
};

// Page geometry of the selected printer in its pixels.
struct TPrinterOffsets
{
    int PhysicalOffsetX = 0;   // unprintable left margin
    int PhysicalOffsetY = 0;   // unprintable top margin
    int PhysicalWidth = 0;     // whole paper
    int PhysicalHeight = 0;
    int HorzRes = 0;           // printable area
    int VertRes = 0;
};

class IPrinterSystem
{
public:
    virtual ~IPrinterSystem() = default;

    // Device names of the installed printers, in list order.
    virtual QStringList Printers() const = 0;
    // Index of the default printer; -1 when there is none.
    virtual int DefaultPrinter() const = 0;
    virtual int PrinterIndex() const = 0;
    // Selects a printer by index; -1 selects the default printer.
    virtual void SelectPrinter(int index) = 0;
    // Drops the selected printer's settings for the driver's defaults.
    virtual void ResetDeviceMode() = 0;
    // Resolution of the selected printer (pixels per inch).
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    virtual std::vector<TPrinterPaper> Papers() const = 0;
    virtual TPrinterOffsets Offsets() const = 0;
    virtual QString DeviceName() const = 0;
    virtual QString DriverName() const = 0;
    virtual QString PortName() const = 0;
};

// No printers: pages are measured in the screen's resolution.
class TNoPrinterSystem : public IPrinterSystem
{
public:
    QStringList Printers() const override { return {}; }
    int DefaultPrinter() const override { return -1; }
    int PrinterIndex() const override { return -1; }
    void SelectPrinter(int) override {}
    void ResetDeviceMode() override {}
    int DpiX() const override;
    int DpiY() const override;
    std::vector<TPrinterPaper> Papers() const override { return {}; }
    TPrinterOffsets Offsets() const override { return {}; }
    QString DeviceName() const override { return {}; }
    QString DriverName() const override { return {}; }
    QString PortName() const override { return {}; }
};

// Printers described by the test that uses them.
class TTestPrinterSystem : public IPrinterSystem
{
public:
    struct TPrinter
    {
        QString Name;
        int DpiX = 600;
        int DpiY = 600;
        std::vector<TPrinterPaper> Papers;
        TPrinterOffsets Offsets;
        QString Driver = QStringLiteral("Test driver");
        QString Port = QStringLiteral("TEST:");
    };

    void AddPrinter(const TPrinter& printer) { FPrinters.push_back(printer); }
    void SetDefaultPrinter(int index) { FDefault = index; }
    TPrinter& Printer(int index) { return FPrinters.at(size_t(index)); }
    int ResetCount() const { return FResets; }

    QStringList Printers() const override;
    int DefaultPrinter() const override { return FPrinters.empty() ? -1 : FDefault; }
    int PrinterIndex() const override { return FSelected; }
    void SelectPrinter(int index) override;
    void ResetDeviceMode() override { ++FResets; }
    int DpiX() const override;
    int DpiY() const override;
    std::vector<TPrinterPaper> Papers() const override { return OfSelected(&TPrinter::Papers); }
    TPrinterOffsets Offsets() const override { return OfSelected(&TPrinter::Offsets); }
    QString DeviceName() const override { return OfSelected(&TPrinter::Name); }
    QString DriverName() const override { return OfSelected(&TPrinter::Driver); }
    QString PortName() const override { return OfSelected(&TPrinter::Port); }

private:
    std::vector<TPrinter> FPrinters;
    int FDefault = 0;
    int FSelected = -1;
    int FResets = 0;
    const TPrinter* Selected() const;
    // A setting of the selected printer; empty without one.
    template <typename T>
    T OfSelected(T TPrinter::*setting) const
    {
        const TPrinter* p = Selected();
        return p ? p->*setting : T();
    }
};

// Resolution of the screen (96 without a display).
int ScreenDpiX();
int ScreenDpiY();

// The printer system new page stores use; the no-printer one unless a
// program installed another.
std::shared_ptr<IPrinterSystem> DefaultPrinterSystem();
void SetDefaultPrinterSystem(std::shared_ptr<IPrinterSystem> system);
