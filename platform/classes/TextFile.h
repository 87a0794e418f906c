#pragma once
// The text of a file of lines, read as TStrings::LoadFromFile reads it (a
// regular file of bounded size and line count, decoded), for a caller that
// wants the text whole rather than split into lines.

#include <QString>

QString LoadTextFile(const QString& fileName);
