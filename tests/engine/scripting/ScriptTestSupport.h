#pragma once
// Shared pieces of the script binding tests: a compiler loaded the way a
// report loads it, and a report rig with the bindings installed.

#include "platform/script/Script.h"

#include <QString>
#include <QStringList>

#include <memory>

// A compiler with the standard libraries and every report class entry's
// declarations, as the report's import handler makes them.
std::unique_ptr<TScriptCompiler> ReportScriptCompiler();

// Compiles source against ReportScriptCompiler with the given globals
// ("Band1: TvxrBand"); the messages when it fails, empty when it compiles.
QStringList CompileErrors(const QString& source, const QStringList& globals);
