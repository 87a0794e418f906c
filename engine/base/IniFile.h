#pragma once
// TIniFile: one ini file as an object, for code that reads and writes several
// values of one file (entry controls keep their values through it). Every
// call goes straight to the file through the ini helpers of FileUtils.h:
// reads give the default on any failure, writes report failure by false.

#include <QString>

class TIniFile
{
public:
    explicit TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);

private:
    QString FFileName;
};
