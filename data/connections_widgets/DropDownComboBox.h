#pragma once
// A combo box that tells when its list is about to drop down, so that the
// list can be filled at that moment (servers, databases).

#include <QComboBox>

class TDropDownComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    // Replaces the list, keeping the text typed in an editable box.
    void SetItems(const QStringList& items);

    void showPopup() override;

Q_SIGNALS:
    void DropDown();
};
