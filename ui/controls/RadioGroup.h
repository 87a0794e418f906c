#pragma once
// TvxRadioGroup: a titled group of radio buttons, one per item, of which at
// most one is chosen (ItemIndex, -1 for none); Enter moves the focus to the
// next control; the choice is kept in an ini file (IEntryControl).

#include "ui/controls/EntryControl.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TvxRadioGroup : public QGroupBox, public IEntryControl
{
    Q_OBJECT

public:
    explicit TvxRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // Items are laid out top to bottom in this many columns (1 at creation).
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    QRadioButton* Button(int index) const { return FButtons.value(index); }

    int Validate(bool silent) override { return 0; }
    // "MainSettings", key = objectName: ItemIndex as an integer.
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(TIniFile& ini) override;
    void ClearError() override {}

Q_SIGNALS:
    void itemIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* FGroup;
    QGridLayout* FLayout;
    QList<QRadioButton*> FButtons;
    int FColumns = 1;

    void ArrangeButtons();
};
