#include "ui/propeditors/EditorForm.h"

TvxEditorForm::TvxEditorForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}
