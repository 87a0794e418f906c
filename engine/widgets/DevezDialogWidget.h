#pragma once
// The progress dialog window: caption "Vozod...", two labels and two bars
// over a Cancel button. Its values and rules are those of TDevezDialogState;
// the widgets follow them.

#include "engine/base/DevezDialog.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class TDevezDialog : public QDialog, public TDevezDialogState
{
    Q_OBJECT

public:
    static constexpr int FormWidth = 409;
    static constexpr int ButtonPanelHeight = 38;

    explicit TDevezDialog(QWidget* parent = nullptr);

    QLabel* Label(int index) const;
    QProgressBar* ProgressBar(int index) const;
    QPushButton* CancelButton() const { return FCancelButton; }
    QWidget* LabelPanel() const { return FPanel1; }

    // Esc acts like the Cancel button; the dialog stays open for the script.
    void reject() override;

protected:
    void LabelChanged(int index) override;
    void BarChanged(int index) override;
    void LayoutChanged() override;
    void Refresh() override;

private:
    QWidget* FPanel1;
    QWidget* FPanel2;
    QLabel* FLabels[2];
    QProgressBar* FBars[2];
    QPushButton* FCancelButton;
};

// Makes CreateDevezDialog show this window when somebody can see it
// (installed by the programs).
void InstallWidgetDevezDialogFactory();
