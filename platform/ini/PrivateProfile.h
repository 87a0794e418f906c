#pragma once
// Ini ("private profile") files read and written value by value, the way the
// platform's profile calls behave:
// - section and key names are compared without regard to case (surrounding
//   blanks ignored); the first matching section and key win;
// - nothing is cached: every call reads (and a write rewrites) the file;
// - a write changes only the line of its key (or adds the key, or the section
//   at the end), keeping every other line and comment as it was; the new
//   contents go to a temporary file in the same folder that then replaces
//   the original;
// - the file is 8-bit text in the process code page (platform/values/CodePage.h);
// - nothing raises: a read that fails gives the default, a write gives false;
// - only regular files of at most MaxProfileFileSize bytes are read; any other
//   (a device, a pipe, a huge file) reads as if empty of settings, is never
//   rewritten, and is named once on stderr.

#include <QString>
#include <QStringList>

inline constexpr qint64 MaxProfileFileSize = 4 * 1024 * 1024;

// Size of the value buffer of a read, terminator included: values come back
// cut to ProfileBufferSize - 1 characters.
inline constexpr int ProfileBufferSize = 4097;

// The value of Key in Section, or DefaultValue (without its trailing blanks)
// when the file, the section or the key is missing. Blanks around the value
// are dropped and one pair of matching surrounding quotes (' or ") is removed.
// At most bufferSize - 1 characters are returned.
QString ReadProfileString(const QString& fileName, const QString& section, const QString& key,
                          const QString& defaultValue, int bufferSize = ProfileBufferSize);

// The leading integer of the value (blanks, an optional sign, decimal digits
// or 0x and hex digits; wraps like a 32-bit value); DefaultValue when the key
// is missing or the value does not start with a number.
int ReadProfileInt(const QString& fileName, const QString& section, const QString& key, int defaultValue);

// Writes Key=Value into Section, creating the file (not its folder) and the
// section when needed. False when the file cannot be read or written, or when
// a name or the value would break the file's line structure (a line break in
// any of them, an empty key, "=" in the key, "]" in the section name, a key
// starting with "[" or ";").
bool WriteProfileString(const QString& fileName, const QString& section, const QString& key, const QString& value);

// Removes the key's line / the whole section (header and lines up to the next
// section). True when the file is as asked afterwards (also when there was
// nothing to remove).
bool DeleteProfileKey(const QString& fileName, const QString& section, const QString& key);
bool DeleteProfileSection(const QString& fileName, const QString& section);

// Section names in file order; keys of the first matching section in file
// order (comment lines skipped). Empty when the file cannot be read.
QStringList ReadProfileSectionNames(const QString& fileName);
QStringList ReadProfileKeys(const QString& fileName, const QString& section);

// The integer rule of ReadProfileInt applied to a text.
int ParseProfileInt(const QString& text, int defaultValue);
