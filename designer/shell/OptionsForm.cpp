/*
 * Reads and edits the design grid settings in the ini's "Settings" section. ReadGridSettings
 * supplies the stored values or their defaults. FormShow loads them into two check boxes and two
 * spin boxes on each showing, and OK writes all four back before closing the dialog as accepted.
 */
#include "designer/shell/OptionsForm.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/FileUtils.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kSettings = QStringLiteral("Settings");

QSpinBox* GridSpin(QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    // For example, a stored 40 shows as 20 and is written back as 20 on OK.
    spin->setRange(2, 20);
    // The value is chosen with the arrows only, as the up-down buttons do.
    spin->findChild<QLineEdit*>()->setReadOnly(true);
    return spin;
}

} // namespace

TGridSettings ReadGridSettings(const QString& iniFile)
{
    TGridSettings s;
    s.DisplayGrid = IniReadBool(iniFile, kSettings, QStringLiteral("DisplayGrid"), false);
    s.SnapToGrid = IniReadBool(iniFile, kSettings, QStringLiteral("SnapToGrid"), false);
    // Defaults of 8 match TGridSettings, so a missing key and a missing file give the same values.
    s.GridX = IniReadInteger(iniFile, kSettings, QStringLiteral("GridX"), 8);
    s.GridY = IniReadInteger(iniFile, kSettings, QStringLiteral("GridY"), 8);
    return s;
}

TOptionsForm::TOptionsForm(const QString& iniFile, QWidget* parent) : TvxForm(parent), FIniFile(iniFile)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Designer options"));
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Grid options"), this);
    auto* grid = new QGridLayout(group);
    FDisplayGrid = new QCheckBox(QStringLiteral("Display grid"), group);
    FSnapToGrid = new QCheckBox(QStringLiteral("Snap to grid"), group);
    FX = GridSpin(group);
    FY = GridSpin(group);
    FX->setObjectName(QStringLiteral("eX"));
    FY->setObjectName(QStringLiteral("eY"));
    grid->addWidget(FDisplayGrid, 0, 0, 1, 3);
    grid->addWidget(FSnapToGrid, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Grid size:"), group), 2, 0);
    grid->addWidget(FX, 2, 1);
    grid->addWidget(FY, 2, 2);
    layout->addWidget(group);
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(FButtons, &QDialogButtonBox::accepted, this, GuardedSlot([this] { btnOkClick(); }));
    // Cancel only rejects; nothing is written.
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(FButtons);
    setTabOrder(FDisplayGrid, FSnapToGrid);
    setTabOrder(FSnapToGrid, FX);
    setTabOrder(FX, FY);
    DoCreate();
}

void TOptionsForm::FormShow()
{
    // Read on every show, so the dialog reflects the ini as it is now, not as it was when the form
    // was built.
    const TGridSettings s = ReadGridSettings(FIniFile);
    FDisplayGrid->setChecked(s.DisplayGrid);
    FSnapToGrid->setChecked(s.SnapToGrid);
    // Values outside 2-20 are clamped by the spin boxes.
    FX->setValue(s.GridX);
    FY->setValue(s.GridY);
}

void TOptionsForm::btnOkClick()
{
    // The ini's folder is created first so the writes have somewhere to go.
    QDir().mkpath(QFileInfo(FIniFile).absolutePath());
    IniWriteBool(FIniFile, kSettings, QStringLiteral("DisplayGrid"), FDisplayGrid->isChecked());
    IniWriteBool(FIniFile, kSettings, QStringLiteral("SnapToGrid"), FSnapToGrid->isChecked());
    IniWriteInteger(FIniFile, kSettings, QStringLiteral("GridX"), FX->value());
    IniWriteInteger(FIniFile, kSettings, QStringLiteral("GridY"), FY->value());
    // Reached only when no write threw; if one does, the dialog stays open.
    done(QDialog::Accepted);
}
