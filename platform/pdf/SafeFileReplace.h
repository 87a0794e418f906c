#pragma once
// Writing a file under a temporary name beside its target and putting it in
// place with one rename, so readers see either the old file or the complete
// new one, never a partial one.
//
// The temporary file is hidden and named after the target (".<name>.XXXXXX"),
// readable by its owner only, and locked (flock) for as long as its writer
// holds it. A writer that dies without cleaning up (killed) leaves its file
// unlocked; the next writer to the same target removes such stale files,
// while files of writers still at work stay untouched.

#include "platform/pdf/TerminationCleanup.h"

#include <QString>

#include <optional>

class TTempFileBeside
{
public:
    // Removes stale temporary files of the target, then creates and locks a
    // new one. Raises EInOutError when the folder cannot take a file.
    explicit TTempFileBeside(const QString& target);
    // Removes the file unless it was put in place.
    ~TTempFileBeside();
    TTempFileBeside(const TTempFileBeside&) = delete;
    TTempFileBeside& operator=(const TTempFileBeside&) = delete;

    const QString& FileName() const { return FFileName; }
    const QString& Target() const { return FTarget; }
    // Renames the file onto the target (ReplaceFileWith); afterwards the
    // object holds nothing. Raises EInOutError; the file then goes with the
    // object.
    void ReplaceTarget();

private:
    QString FTarget;
    QString FFileName;
    int FFd = -1;
    std::optional<termination::TFileGuard> FGuard;
};

// Creates an empty temporary file in the target's folder (hidden, named after
// the target, readable by its owner only) and returns its path; the caller
// removes it or puts it in place. Raises EInOutError when the folder cannot
// take a file. Unlike TTempFileBeside it holds no lock, so it is for files
// only one writer at a time writes (report files the user saves).
QString CreateTempFileBeside(const QString& target);

// Flushes the temporary file and its folder, then renames it onto the target
// (or the file the target links to), replacing a file already there.
// The new file gets the permissions of the file it replaces, or the usual ones
// for a new file (those the user's umask leaves). Raises EInOutError; the
// temporary file is then left for the caller to remove.
void ReplaceFileWith(const QString& tempFile, const QString& target);

// The file a write to target lands in: target itself, or the file its chain
// of symbolic links ends at (which need not exist yet), so a write keeps the
// links. Raises EInOutError for a loop of links.
QString ResolveWriteTarget(const QString& target);

// Flushes the folder holding path (its entries) to the disk. Raises
// EInOutError.
void SyncFolderOf(const QString& path);

// Removes the temporary files beside target that writers no longer hold.
void RemoveStaleTempFilesBeside(const QString& target);
