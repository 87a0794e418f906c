#pragma once
// IEntryControl: what a form asks of its entry controls (edits, check
// boxes, radio groups): validate the value, keep it in an ini file between
// runs, and clear a shown error. Values live in section "MainSettings" under
// the control's name (QObject::objectName).

#include <QString>

class TIniFile;

inline const QString kEntrySettingsSection = QStringLiteral("MainSettings");

class IEntryControl
{
public:
    virtual ~IEntryControl() = default;
    // 0 when the value is valid, 999 for a warning the user may accept,
    // another number for an error; Silent shows nothing.
    virtual int Validate(bool silent) = 0;
    virtual void SaveSettings(TIniFile& ini) = 0;
    // A value missing from the file leaves the control as it is.
    virtual void LoadSettings(TIniFile& ini) = 0;
    virtual void ClearError() = 0;
};
