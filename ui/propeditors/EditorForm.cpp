#include "ui/propeditors/EditorForm.h"

#include "engine/base/ExceptionBoundary.h"

TvxEditorForm::TvxEditorForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TvxEditorForm::RunFormClose()
{
    if (FClosing)
        return;
    FClosing = true;
    Guarded([this] { FormClose(); });
}

void TvxEditorForm::done(int result)
{
    // Esc and accept close a dialog without a close event reaching it.
    RunFormClose();
    QDialog::done(result);
}

void TvxEditorForm::closeEvent(QCloseEvent* event)
{
    RunFormClose();
    QDialog::closeEvent(event);
}
