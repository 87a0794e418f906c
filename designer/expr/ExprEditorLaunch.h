#pragma once
// Opening "Define expression" on the report being designed: the form gets
// the report's expression environment, its variables (name, category,
// default value), the field trees of its registered datasets and an
// expansion handler through which a dataset fills a node of its own tree.

#include <QString>

class QWidget;
class TExprEditorForm;
class TvxrReport;

// Fills the form from the report (nothing of the report for nullptr).
void FillExprEditorFromReport(TExprEditorForm& form, TvxrReport* report);

// What a launcher takes on OK, by the page active: the data-field path
// without brackets ("Customers.Name"), the selected variable's text or the
// expression; the control page leaves the text as it was.
void TakeExprEditorResult(const TExprEditorForm& form, QString& text);

// The expression editor with the given pages (TExprEditorPage bits), the
// text as the initial expression and the preselected field and variable;
// true on OK, and the text is then the result (TakeExprEditorResult).
bool RunExpressionEditor(TvxrReport* report, int pages, QString& text, const QString& preselectField = QString(),
                         const QString& preselectVariable = QString(), QWidget* parent = nullptr);

// The variable dialog's launcher: the same without preselections.
bool ChooseWithExpressionEditor(TvxrReport* report, int pages, QString& text, QWidget* parent = nullptr);
