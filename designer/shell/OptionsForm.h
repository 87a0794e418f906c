#pragma once
// TOptionsForm: "Designer options", the grid settings of the design
// surface, kept in section "Settings" of the designer's per-user ini file:
// "DisplayGrid", "SnapToGrid" ("0"/"1"), "GridX", "GridY" (2 to 20). OK
// writes them; Cancel writes nothing.

#include "ui/forms/BaseForm.h"

class QCheckBox;
class QDialogButtonBox;
class QSpinBox;

struct TGridSettings
{
    bool DisplayGrid = false;
    bool SnapToGrid = false;
    int GridX = 8;
    int GridY = 8;
};

// The grid settings of an ini file, with their defaults.
TGridSettings ReadGridSettings(const QString& iniFile);

class TOptionsForm : public TvxForm
{
    Q_OBJECT

public:
    // iniFile: the designer's per-user ini file.
    explicit TOptionsForm(const QString& iniFile, QWidget* parent = nullptr);

    QCheckBox* eDisplayGrid() const { return FDisplayGrid; }
    QCheckBox* eSnapToGrid() const { return FSnapToGrid; }
    QSpinBox* udX() const { return FX; }
    QSpinBox* udY() const { return FY; }
    QDialogButtonBox* Buttons() const { return FButtons; }

protected:
    void FormShow() override;

private:
    QString FIniFile;
    QCheckBox* FDisplayGrid;
    QCheckBox* FSnapToGrid;
    QSpinBox* FX;
    QSpinBox* FY;
    QDialogButtonBox* FButtons;

    void btnOkClick();
};
