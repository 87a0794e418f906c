#pragma once
// Writing a file under a temporary name beside its target and putting it in
// place with one rename, so readers see either the old file or the complete
// new one, never a partial one.

#include <QString>

// Creates an empty temporary file in the target's folder (hidden, named after
// the target) and returns its path. Raises EInOutError when the folder cannot
// take a file.
QString CreateTempFileBeside(const QString& target);

// Renames the temporary file onto the target, replacing a file already there.
// The new file gets the permissions of the file it replaces, or the usual ones
// for a new file (those the user's umask leaves). Raises EInOutError; the
// temporary file is then left for the caller to remove.
void ReplaceFileWith(const QString& tempFile, const QString& target);
