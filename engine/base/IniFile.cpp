#include "engine/base/IniFile.h"

#include "engine/base/FileUtils.h"

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return IniReadString(FFileName, section, key, defaultValue);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    return IniReadInteger(FFileName, section, key, defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return IniReadBool(FFileName, section, key, defaultValue);
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return IniWriteString(FFileName, section, key, value);
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return IniWriteInteger(FFileName, section, key, value);
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return IniWriteBool(FFileName, section, key, value);
}
