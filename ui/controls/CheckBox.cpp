/*
 * Implements the check box's entry behaviour: focus events recolour it, Enter and Return move the
 * focus on instead of reaching the check box, and the checked state is saved and loaded as a
 * Boolean under the object name.
 */
#include "ui/controls/CheckBox.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/IniFile.h"
#include "engine/widgets/WindowUtils.h"
#include "platform/graphics/Graphics.h"

#include <QKeyEvent>

void SetEntryFocusColors(QWidget* control, bool focused)
{
    QPalette palette = control->palette();
    const QColor background = ColorToQColor(focused ? clInfoBk : clWindow);
    // Window and Base get the same background; autoFillBackground then has the widget fill its
    // area with Window.
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::WindowText, ColorToQColor(clWindowText));
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

TvxCheckBox::TvxCheckBox(QWidget* parent) : QCheckBox(parent)
{
    Init();
}

TvxCheckBox::TvxCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    Init();
}

void TvxCheckBox::Init()
{
    SetEntryFocusColors(this, false);
}

void TvxCheckBox::SaveSettings(TIniFile& ini)
{
    ini.WriteBool(kEntrySettingsSection, objectName(), isChecked());
}

void TvxCheckBox::LoadSettings(TIniFile& ini)
{
    // The current state is the default, so a missing key leaves the box as it is.
    setChecked(ini.ReadBool(kEntrySettingsSection, objectName(), isChecked()));
}

void TvxCheckBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter never reaches QCheckBox; the focus move runs inside Guarded.
        Guarded([this] { FocusNextControl(this, FNextControl); });
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void TvxCheckBox::focusInEvent(QFocusEvent* event)
{
    QCheckBox::focusInEvent(event);
    // The base handler runs first, then the colours change.
    SetEntryFocusColors(this, true);
}

void TvxCheckBox::focusOutEvent(QFocusEvent* event)
{
    QCheckBox::focusOutEvent(event);
    SetEntryFocusColors(this, false);
}
