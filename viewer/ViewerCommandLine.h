#pragma once
// The viewer's interactive command line: the first parameter names a report
// file; the parameters after it ask for a preview that ends the program
// ("P", any case) or set variables ("name=value", blanks around the name
// and the value are dropped). Anything else is ignored. When the first
// parameter names no existing file the rest of the line is ignored; the
// window then says that the report cannot be opened.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TvxrReport;

struct TViewerCommandLine
{
    // Absolute path of the report file; empty when none was named.
    QString ReportFile;
    // The first parameter when it names no report file (empty otherwise).
    QString MissingFile;
    // "P": preview, then close the main window.
    bool PreviewAndClose = false;
    // Name and value of each "name=value" parameter, in order.
    std::vector<std::pair<QString, QString>> Variables;
};

// Parses the parameters after the program's name.
TViewerCommandLine ParseViewerCommandLine(const QStringList& params);

// Sets the command line's variables on the report, in order (names without
// regard to case, values as strings). An unknown name raises "Can't find
// variable with name <name>." and stops there.
void ApplyCommandLineVariables(const TViewerCommandLine& line, TvxrReport& report);
