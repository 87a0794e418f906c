#pragma once
// TCodeForm: the script code window of the report designer window, docked
// at its bottom. This part holds the editor (Pascal highlighting, Courier
// New, tab width 2): the designer reads the code through it, and an edit
// marks the design modified. The debugger's tool bar, the gutter and the
// completion plug in here (see the places marked below).

#include "ui/forms/BaseForm.h"

#include <QPointer>
#include <QStringList>

class QsciScintilla;
class QsciLexerPascal;
class QVBoxLayout;
class TCodeDebugger;
class TvxrReport;
class TvxrReportDesigner;

class TCodeForm : public TvxForm
{
    Q_OBJECT

public:
    explicit TCodeForm(QWidget* parent = nullptr);
    ~TCodeForm() override;

    QsciScintilla* eCode() const { return FEditor; }
    // The code as lines, and replacing it (which marks nothing modified).
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void Clear() { SetLines(QStringList()); }

    // Lets the designer read the code through this editor; the report's
    // debugger callbacks attach here once the debugger window exists.
    void BindReport(TvxrReport* report, TvxrReportDesigner* designer);
    TvxrReport* Report() const { return FReport; }

    // Cleared by the design window before every run.
    bool StopRequest = false;
    bool ResumeRequest = false;
    // The debugger's actions follow whether a script runs (message 2025).
    void UpdateDebugActions();

    // The place of the debugger's tool bar (above the editor).
    QVBoxLayout* ToolBarPlace() const { return FLayout; }
    // Breakpoints, the held line, the debug tool bar, completion, Insert
    // and Evaluate.
    TCodeDebugger* Debugger() const { return FDebugger; }

private:
    QsciScintilla* FEditor;
    QsciLexerPascal* FLexer;
    QVBoxLayout* FLayout;
    TvxrReport* FReport = nullptr;   // owned by the data module; rebound when it is re-created
    QPointer<QObject> FDesignerGuard;
    TvxrReportDesigner* FDesigner = nullptr;
    bool FLoading = false;
    TCodeDebugger* FDebugger;

    void eCodeChange();
};
