#pragma once
// The one gate every file a report run writes passes: the PDF of a batch
// run, the preview's PDF and JPEG exports, print to file, the batch log and
// whatever a report's script saves. A report file is a document from anyone,
// so what it may write is a short list:
//
//   kind     may write                                   never
//   Output   any file the user names                     an input of the run,
//   Log      the program's log                           a file of the program
//   Script   files in a trusted location                 or in its folder or below,
//                                                        a symbolic link
//
// Inputs of the run: every file read so far (RecordFileReads), every file the
// process holds open (databases), and the files the input sources name
// (the connections' tables and settings files, a database a server on this
// machine opens). Files are compared by identity, so a link or a second
// name of an input is that input too; a name that does not exist yet is
// compared by its path once links are followed.
//
// Trusted locations are folders the user lists in the program's settings
// ("[Trusted Locations]" of its ini, "Path1", "Path2", ...); none by default,
// so a script writes no file until the user allows one.

#include "platform/core/Exceptions.h"

#include <QString>
#include <QStringList>

#include <functional>

LM_DECLARE_EXCEPTION(EWriteRefused, EInOutError)

enum class TWriteKind { Output, Log, Script };

namespace writegate {

// The program's folder and its own files elsewhere (the per-user ini).
void SetProgramFiles(const QString& folder, const QStringList& files);
// More of them, made while the program runs.
void AddProgramFiles(const QStringList& files);
QString ProgramFolder();

// The folders report scripts may write into (their subfolders too), and the
// setting the user lists them in, as a refusal names it.
void SetTrustedLocations(const QStringList& folders, const QString& setting);
QStringList TrustedLocations();

// A source of input file names, asked at every check (a connection names its
// tables); the returned id removes it again.
using TInputSource = std::function<QStringList()>;
int AddInputSource(TInputSource source);
void RemoveInputSource(int id);
// The same for names a lookup that ignores case finds a file by: a file of
// the folder whose name differs from one of them only in case is that input.
int AddAnyCaseInputSource(TInputSource source);

// The input of the run the path names (through links too), as it was read;
// empty when it names none.
QString InputNamedBy(const QString& path);
// The same, with the caller's own open descriptor of the path (-1: none)
// not counted as an input.
QString InputNamedBy(const QString& path, int ownHandle);

// Why the kind may not write the path, ready to follow "Cannot write X: "
// ("the report reads it: /data/sample.db"); empty when it may. A writer
// that holds the file open already (the log) passes its descriptor.
QString WriteRefusal(const QString& path, TWriteKind kind, int ownHandle = -1);

// Raises EWriteRefused ("Cannot write \"X\": <why>") unless the kind may
// write the path.
void CheckWrite(const QString& path, TWriteKind kind);

// A script's write: the Script rule (CheckWrite with TWriteKind::Script).
inline void CheckScriptWrite(const QString& path)
{
    CheckWrite(path, TWriteKind::Script);
}

// While one lives a report script runs: edits a script makes to a table are
// saved as the script's writes.
class TScriptRun
{
public:
    TScriptRun();
    ~TScriptRun();
    TScriptRun(const TScriptRun&) = delete;
    TScriptRun& operator=(const TScriptRun&) = delete;
};
bool ScriptRunning();

} // namespace writegate
