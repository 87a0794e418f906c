#pragma once
// The outside rich-text editor library ("libvxRich.so"). It is looked for
// only in the program's own folder, by absolute path: never through the
// library search path, and never in the current folder, which is the opened
// report's folder.

#include <QString>

enum class TRichLibraryResult
{
    NoLibrary, // not there, or not all of its four functions: use the built-in editor
    Cancelled, // the user closed the editor without accepting
    Accepted,  // text holds the edited text
};

// Edits text (the strings' stream form, RTF for rich text) in the library's
// editor. FinishRichEdit is called whenever the editor was started.
TRichLibraryResult EditWithRichLibrary(QString& text);

// The folder looked in: the program's folder unless a test sets another
// (an empty folder restores the program's).
QString RichLibraryFolder();
void SetRichLibraryFolder(const QString& folder);
