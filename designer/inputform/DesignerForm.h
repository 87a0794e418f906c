#pragma once
// TDesignerForm: "Input Form Designer". The report's input form is a plain
// form of the component model holding the input controls (TlmLabel,
// TlmEdit, TlmCheckBox, TlmListBox, TlmComboBox, TlmPanel); the window
// shows it in its own frame inside an MDI area, lets the author place and
// arrange the controls with the form design surface and edit them in the
// property list, and Save writes its component text into the report's
// InputForm (an empty text when the form holds no control).
//
//     TDesignerForm form(parent);
//     form.SetReport(report);  form.SetReportDesigner(reportDesigner);
//     RunModal(form);

#include "ui/forms/BaseForm.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QMdiArea;
class QToolBar;
class TForm;
class TFormBridge;
class TLumariReport;
class TvxDesigner2;
class TvxPanel;
class TvxPropList;
class TvxrReportDesigner;

class TDesignerForm : public TvxForm
{
    Q_OBJECT

public:
    explicit TDesignerForm(QWidget* parent = nullptr);
    ~TDesignerForm() override;

    TLumariReport* Report() const { return FReport; }
    void SetReport(TLumariReport* value) { FReport = value; }
    TvxrReportDesigner* ReportDesigner() const { return FReportDesigner; }
    void SetReportDesigner(TvxrReportDesigner* value) { FReportDesigner = value; }

    TForm* DesignedForm() const { return FForm.get(); }
    TFormBridge* Bridge() const { return FBridge.get(); }
    TvxDesigner2* Designer() const { return FDesigner; }
    TvxPropList* PropList() const { return FPropList; }
    QComboBox* eComponents() const { return FComponents; }
    QMdiArea* Panel1() const { return FPanel1; }
    QMdiSubWindow* FormWindow() const { return FFormWindow; }
    // The widget the designed form's controls show on.
    QWidget* FormHost() const;
    TvxPanel* pObjInsp() const { return FObjInsp; }
    QToolBar* ToolBar1() const { return FToolBar; }
    bool Changed() const { return FChanged; }

    QAction *acNew, *acExit, *acCut, *acCopy, *acPaste, *acDelete, *acUndo, *acOptions, *acSave;
    // The palette: select mode and one button per input control.
    QAction* PaletteAction(const QString& name) const;

    void acNewExecute();
    void acSaveExecute();
    void acCutExecute();
    void acCopyExecute();
    void acPasteExecute();
    void acDeleteExecute();

    // The per-user ini of the property list's widths.
    static QString SettingsIniFileName();

    void done(int result) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool CloseQuery() override;

private:
    TLumariReport* FReport = nullptr;
    TvxrReportDesigner* FReportDesigner = nullptr;
    std::unique_ptr<TForm> FForm;
    std::unique_ptr<TFormBridge> FBridge;
    TvxDesigner2* FDesigner = nullptr;
    TvxPropList* FPropList = nullptr;
    QComboBox* FComponents = nullptr;
    TvxPanel* FObjInsp = nullptr;
    QToolBar* FToolBar = nullptr;
    QActionGroup* FPalette = nullptr;
    QMdiArea* FPanel1 = nullptr;
    QPointer<QMdiSubWindow> FFormWindow;
    bool FChanged = false;
    bool FShown = false;
    bool FClosed = false;
    bool FSyncing = false;

    // The save question; false when the author cancelled.
    bool AskToSave();
    void NewForm();
    void HostForm();
    void LoadForm();
    void FreeForm();
    void SyncWindowToForm();
    void SyncFormToWindow();
    bool SurfaceActive() const;
    void FormClose();
    bool eventFilter(QObject* watched, QEvent* event) override;
};
