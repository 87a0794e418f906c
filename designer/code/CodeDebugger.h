#pragma once
// The debugger side of the script code window: breakpoints in the gutter
// (a margin click or F5 toggles one), the current line of a held run, the
// tool bar and popup menu (Insert..., Toggle Breakpoint, Step Over, Trace
// Into, Run, Stop, Evaluate), completion from the report's objects and the
// Evaluate window. It drives the report's script debugger through the
// report's debug callbacks:
//   - at a breakpoint or after a step the run is held: the debugger calls
//     DebugIdle over and over, each call handling the waiting events once,
//     so the tool bar works;
//   - Run, Step Over and Trace Into let it go on; Stop ends it with the
//     silent abort, raised inside the run from the next idle call.
//
// Breakpoints follow their lines while the code is edited: the debugger's
// set is rebuilt from the gutter marks after every change.

#include "designer/code/CodeCompletion.h"
#include "platform/classes/Strings.h"

#include <QObject>

#include <functional>

class QAction;
class QBoxLayout;
class QMenu;
class QToolBar;
class QWidget;
class QsciScintilla;
class TEvaluateForm;
class TScriptDebugger;
class TvxrReport;
class TvxrReportDesigner;

// Marker numbers in the editor.
enum TCodeMarker : int {
    cmExecutable = 0,       // glyph 0: a line that is not empty
    cmCurrent = 1,          // glyph 1: the current line
    cmCurrentBreak = 2,     // glyph 2: the current line on a breakpoint
    cmBreakpoint = 3,       // glyph 3: a breakpoint
    cmBreakLine = 4,        // white on red
    cmCurrentLine = 5,      // white on blue
    cmBreakpointMark = 6,   // where the breakpoints are (moves with the text)
};

// The first line (1-based) from `line` on that holds a statement of the
// script, read from its text; 0 when none does.
int StatementLineFrom(const QStringList& lines, int line);

class TCodeDebugger : public QObject
{
    Q_OBJECT

public:
    // The editor, the window it lives in (owner of the Evaluate window and
    // the actions), the place of the tool bar and the requests the design
    // window clears before every run.
    TCodeDebugger(QsciScintilla* editor, QWidget* form, QBoxLayout* toolBarPlace, bool& stopRequest,
                  bool& resumeRequest);
    ~TCodeDebugger() override;

    // Attaches the report's debug callbacks and gives its debugger the
    // breakpoints of the gutter.
    void BindReport(TvxrReport* report, TvxrReportDesigner* designer);
    // The debug actions are enabled exactly while the script runs; the
    // code is read-only then.
    void UpdateDebugActions();

    QAction *acInsert, *acBreakpoint, *acStepOver, *acTraceInto, *acRun, *acEvaluate, *acStop;
    QToolBar* ToolBar1() const { return FToolBar; }
    QMenu* PopupMenu1() const { return FPopup; }
    // 1-based; 0 when no line is held.
    int CurrentLine() const { return FCurrentLine; }
    bool ScriptRunning() const;
    // 1-based lines with a breakpoint mark.
    QList<int> BreakpointLines() const;
    // Clears the line's breakpoint, or sets one on the first line from
    // there that holds a statement (a line of only begin, end, a routine's
    // head or declarations is never reached); with none below, says so.
    void ToggleBreakpoint(int line);   // 1-based
    // The one Evaluate window of the process (nullptr until first used).
    static TEvaluateForm* EvaluateForm();
    const TStrings& CompletionTable() const;
    TCodeCompletionSource CompletionSource() const;
    class TScintillaCompletion* Completion() const { return FCompletion; }

    // The debugger's callbacks.
    void DebugIdle();
    void DebugBreakpoint(int line);
    void DebugLineInfo(int line);

    // Repaints the gutter glyphs and the line colours.
    void RefreshMarks();

private:
    QsciScintilla* FEditor;
    QWidget* FForm;
    bool& FStopRequest;
    bool& FResumeRequest;
    TvxrReport* FReport = nullptr;
    TvxrReportDesigner* FDesigner = nullptr;
    int FCurrentLine = 0;
    QToolBar* FToolBar;
    QMenu* FPopup;
    mutable TStringList FCompletionTable;
    class TScintillaCompletion* FCompletion;
    bool FRefreshPending = false;

    TScriptDebugger* Debugger() const;
    void DefineMarkers();
    void CreateActions();
    void SyncBreakpoints();
    void ShowLine(int line, bool focus);
    void ScheduleRefresh();

    void acInsertExecute();
    void acStepOverExecute();
    void acTraceIntoExecute();
    void acRunExecute();
    void acStopExecute();
    void acEvaluateExecute();
};

// What Insert puts in the code for a data-field path ("Customers.Name"):
// the dataset's Value function with the field name, Customers.Value('Name').
QString DataFieldScriptText(const QString& path);
