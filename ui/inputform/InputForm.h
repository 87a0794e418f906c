#pragma once
// "Set Variables": the dialog in which the user fills in a report's
// prompted variables before a run, in the report's designed input form or,
// without one, in the grid of variables (TInputFrame). OK checks every
// value (the dialog stays open, the focus on the control at fault, when one
// does not fit); Cancel abandons the run.
//
//     if (!ShowInputForm(report, mainWindow))
//         return;   // cancelled: no run
//
// The designed form is shown through the form bridge (FormBridge.h).

#include <QDialog>

#include <memory>

class QPushButton;
class QWidget;
class TComponent;
class TForm;
class TFormBridge;
class TInputFrame;
class TLumariReport;

class TInputForm : public QDialog
{
    Q_OBJECT

public:
    explicit TInputForm(QWidget* parent = nullptr);
    ~TInputForm() override;

    // Hosts the report's designed form, or fills the grid without one.
    void Prepare(TLumariReport* report);
    TLumariReport* Report() const { return FReport; }
    TInputFrame* Frame() const { return FFrame; }
    // The designed form (nullptr when the report has none) and its host.
    TForm* DesignedForm() const { return FDesignedForm; }
    QWidget* FormHost() const { return FFormHost; }
    TFormBridge* Bridge() const { return FBridge; }
    // The owner of the designed form's components.
    TComponent* Components() const { return FComponents.get(); }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }
    // Writes the values back into the variables (after OK).
    void Apply();

    static constexpr int ButtonPanelHeight = 45;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TLumariReport* FReport = nullptr;
    std::unique_ptr<TComponent> FComponents;
    TForm* FDesignedForm = nullptr;
    QWidget* FFormHost = nullptr;
    TFormBridge* FBridge = nullptr;
    TInputFrame* FFrame;
    QWidget* FPanel;
    QPushButton* FOk;
    QPushButton* FCancel;

    void OkClick();
};

// Asks for the report's prompted variables in "Set Variables" (through the
// modal runner) and, on OK, writes them back. False when the user cancelled.
bool ShowInputForm(TLumariReport* report, QWidget* parent = nullptr);
// Whether any variable of the report has Prompt set.
bool HasPromptedVariables(TLumariReport* report);
