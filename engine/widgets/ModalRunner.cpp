#include "engine/widgets/ModalRunner.h"

#include "engine/base/RunMode.h"

#include <QDialog>

#include <cstdio>

namespace {

IModalRunner*& installedRunner()
{
    static IModalRunner* runner = nullptr;
    return runner;
}

} // namespace

int TExecModalRunner::RunModal(QDialog& dialog)
{
    if (!HasInteractiveDisplay()) {
        std::fprintf(stderr, "%s: no display to show it on; cancelled.\n",
                     dialog.windowTitle().toLocal8Bit().constData());
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return dialog.exec();
}

int RunModal(QDialog& dialog)
{
    if (IModalRunner* runner = installedRunner())
        return runner->RunModal(dialog);
    return TExecModalRunner().RunModal(dialog);
}

IModalRunner* SetModalRunner(IModalRunner* runner)
{
    IModalRunner* previous = installedRunner();
    installedRunner() = runner;
    return previous;
}
