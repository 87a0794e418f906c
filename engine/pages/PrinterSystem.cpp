/*
 * Reads the screen's resolution for printer systems that have no selected printer. Implements
 * selection and resolution for the test printer system over the printers a test describes. Keeps
 * the process-wide default printer system in a function-local static, which new page stores read
 * and programs replace.
 */
#include "engine/pages/PrinterSystem.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

int ScreenDpi(bool horizontal)
{
    // The screen can only be queried in a GUI application; without one, the fallback of 96 is
    // used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const double dpi = horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
            // A non-positive reading also falls back to 96; a positive one is rounded to the
            // nearest integer, so 143.6 gives 144.
            if (dpi > 0)
                return int(std::lround(dpi));
        }
    }
    return 96;
}

std::shared_ptr<IPrinterSystem>& DefaultSlot()
{
    // Created on first use, so a default exists even before any program installs one.
    static std::shared_ptr<IPrinterSystem> system = std::make_shared<TNoPrinterSystem>();
    return system;
}

} // namespace

int ScreenDpiX()
{
    return ScreenDpi(true);
}

int ScreenDpiY()
{
    return ScreenDpi(false);
}

int TNoPrinterSystem::DpiX() const
{
    return ScreenDpiX();
}

int TNoPrinterSystem::DpiY() const
{
    return ScreenDpiY();
}

QStringList TTestPrinterSystem::Printers() const
{
    QStringList names;
    for (const TPrinter& p : FPrinters)
        names << p.Name;
    return names;
}

void TTestPrinterSystem::SelectPrinter(int index)
{
    // Any negative index means the default printer; an index outside the list, including -1 when
    // there is no printer, leaves the selection unchanged.
    if (index < 0)
        index = DefaultPrinter();
    if (index >= 0 && index < int(FPrinters.size()))
        FSelected = index;
}

const TTestPrinterSystem::TPrinter* TTestPrinterSystem::Selected() const
{
    return FSelected >= 0 && FSelected < int(FPrinters.size()) ? &FPrinters[size_t(FSelected)] : nullptr;
}

int TTestPrinterSystem::DpiX() const
{
    const TPrinter* p = Selected();
    return p ? p->DpiX : ScreenDpiX();
}

int TTestPrinterSystem::DpiY() const
{
    const TPrinter* p = Selected();
    return p ? p->DpiY : ScreenDpiY();
}

std::shared_ptr<IPrinterSystem> DefaultPrinterSystem()
{
    return DefaultSlot();
}

void SetDefaultPrinterSystem(std::shared_ptr<IPrinterSystem> system)
{
    // A null system installs a new no-printer system, so DefaultPrinterSystem never returns null.
    DefaultSlot() = system ? std::move(system) : std::make_shared<TNoPrinterSystem>();
}
