#pragma once
// TvxCheckBox: a check box that moves the focus on with Enter (to
// NextControl, else the next control in tab order), shows the focus colour
// while focused, and keeps its state in an ini file (IEntryControl).

#include "ui/controls/EntryControl.h"

#include <QCheckBox>
#include <QPointer>

class TvxCheckBox : public QCheckBox, public IEntryControl
{
    Q_OBJECT

public:
    explicit TvxCheckBox(QWidget* parent = nullptr);
    explicit TvxCheckBox(const QString& caption, QWidget* parent = nullptr);

    QWidget* NextControl() const { return FNextControl; }
    void SetNextControl(QWidget* control) { FNextControl = control; }

    int Validate(bool silent) override { return 0; }
    // "MainSettings", key = objectName: the check state as a Boolean.
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(TIniFile& ini) override;
    void ClearError() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPointer<QWidget> FNextControl;

    void Init();
};

// Colours an entry control: the window colour with window text, or the
// focus colour (clInfoBk) while it has the focus.
void SetEntryFocusColors(QWidget* control, bool focused);
