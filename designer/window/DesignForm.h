#pragma once
// TvxrDesignForm: the report designer window. A tool bar with the object
// palette, the report's page on a scroll box as the design surface, the
// object inspector docked on the right and the code window at the bottom,
// and the menu and actions that create, open, save, edit and preview a
// report. It drives the process's report designer and the report it
// designs. On its own it keeps reports in section files (INFO, PAGE, CODE);
// the designer program's main window derives from it and replaces New,
// Open, saving, Help, About and Preview with its ".lm" file handling.
//
// The keys of New, Open, Save, Preview, Help, Exit and the two tool panels
// are the actions' shortcuts and act wherever the focus is in the window.
// The editing keys (Ctrl+C, Ctrl+V, Ctrl+X, Del, arrows, Esc) belong to the
// focused editor, and on the design surface to the window's key handler
// (see HandleKey).

#include "engine/widgets/DialogProvider.h"
#include "ui/forms/BaseForm.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QDockWidget;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QScrollArea;
class QToolBar;
class QVBoxLayout;
class TCodeForm;
class TObjectInspector;
class TControl;
class TvxRecentFiles;
class TvxrDesignSurface;
class TvxrHandles;
class TvxrPageForm;
class TvxrReport;
class TvxrReportDesigner;

class TvxrDesignForm : public TvxForm
{
    Q_OBJECT

public:
    explicit TvxrDesignForm(TvxrReportDesigner* designer, QWidget* parent = nullptr);
    ~TvxrDesignForm() override;

    TvxrReportDesigner* Designer() const { return FDesigner; }
    TvxrReport* Report() const;
    TvxrDesignSurface* Surface() const { return FSurface; }
    QScrollArea* ScrollBox1() const { return FScrollBox; }
    TCodeForm* CodeForm() const { return FCodeForm; }
    QMainWindow* Frame() const { return FFrame; }
    QToolBar* ToolBar1() const { return FToolBar; }
    QMenu* FileMenu() const { return FFileMenu; }
    QMenu* EditMenu() const { return FEditMenu; }
    QMenu* OptionsMenu() const { return FOptionsMenu; }
    QMenu* HelpMenu() const { return FHelpMenu; }
    QMenu* PopupMenu1() const { return FPopupMenu; }
    // The object inspector plugs in here: SetObjectInspector puts its window
    // into the dock, and it follows SelectionChanged and ComponentListChanged.
    void SetObjectInspector(QWidget* inspector);
    // The dock of the object inspector and of
    // the code window.
    QDockWidget* pObjectInspector() const { return FInspectorDock; }
    TObjectInspector* ObjectInspector() const;
    QDockWidget* pCode() const { return FCodeDock; }
    // Above the surface, under the tool bar: room for notice bars.
    QVBoxLayout* TopPlace() const { return FTopPlace; }
    // The palette button of a class; nullptr when the class has none.
    QAction* PaletteButton(const QString& className) const;
    QAction* btnSelect() const { return FSelect; }
    // Plugs a dialog or tool window into one of the waiting actions
    // (acMemDastasets, acImport, acExport; the main window's report dialogs):
    // the action runs handler as one action and is enabled from then on,
    // except while a report runs.
    void PlugAction(QAction* action, std::function<void()> handler);

    // ---- actions ----
    QAction *acNew, *acOpen, *acSave, *acSaveAs, *acImport, *acExport, *acExit, *acCut, *acCopy, *acPaste, *acDelete,
        *acObjectInspector, *acCodeForm, *acGrid, *acPreview, *acHelp, *acAbout, *acMemDastasets, *acBringToFront,
        *acSendToBack;

    // ---- state ----
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    bool Untitled() const { return FUntitled; }
    void SetUntitled(bool value) { FUntitled = value; }
    bool Saved() const { return FSaved; }
    void SetSaved(bool value) { FSaved = value; }
    // True while a report runs from this window.
    bool Running() const { return FRunning; }
    TControl* FirstPasted() const { return FFirstPasted; }
    TvxRecentFiles* RecentFiles() const { return FRecentFiles; }
    // The dialog options of Open and Save as (the main window changes them).
    TFileDialogOptions OpenDialog1;
    TFileDialogOptions SaveDialog1;

    // ---- operations ----
    void NewDesign();
    // Shows the report's page on the surface: the page read beforehand into
    // hostForm, or (without one) read now from the report.
    void LoadDesign(std::unique_ptr<TvxrPageForm> hostForm = nullptr);
    // Shows the host form's page on the surface and selects the given
    // objects (those still on it), or the page.
    void AttachPage(const std::vector<TControl*>& selection = {});
    // Applies the inspector's pending edit (a refused text ends the action)
    // and clears the selection.
    void DetachPage();
    // The page detached for the life of a scope (a save, a run) and attached
    // again afterwards with the objects that were selected.
    class TDetachedPage
    {
    public:
        explicit TDetachedPage(TvxrDesignForm& form);
        ~TDetachedPage();
        TDetachedPage(const TDetachedPage&) = delete;
        TDetachedPage& operator=(const TDetachedPage&) = delete;

    private:
        TvxrDesignForm& FForm;
        std::vector<TControl*> FSelection;
    };
    // Asks to save a modified design; raises the silent abort on Cancel.
    void CheckSave();
    void SaveAs();
    void OpenSectionFile(const QString& fileName);
    // Asks about events that name no procedure; silent abort on Cancel.
    void CheckEventReferences();
    // Applies the inspector's pending edit; a refused text raises the
    // silent abort (the error was shown).
    void CommitInspectorEdit();
    // The list of designed components changed (ComponentListChanged).
    void FillComponentList() { Q_EMIT ComponentListChanged(); }
    // The inspector shows the selected objects.
    void ShowSelectionInInspector();
    // Shows the code window with the caret at the start of a line (0-based).
    void ShowCodeLine(int line);
    void CopySelection();
    void PasteObjects();
    void DeleteSelection();
    // Writes the surface's page and the code editor back into the report.
    void WriteDesignBack();
    // The surface's page as the report's page text; the text as read while
    // the design is still what was read.
    void StoreDesignedPage();
    // After a design is read: its text, and the text the surface makes of it.
    void RememberPageAsRead();
    // The keys of the design surface; true when one acted.
    bool HandleKey(QKeyEvent& key);
    // True while keys go to the design surface: nothing or the scroll box
    // (with the surface) has the focus.
    bool SurfaceActive() const;

    // ---- actions' handlers (the main window overrides some) ----
    virtual void acNewExecute();
    virtual void acOpenExecute();
    virtual void acSaveExecute();
    virtual void acPreviewExecute();
    virtual void acHelpExecute() {}
    virtual void acAboutExecute();
    void acCutExecute();
    void acCopyExecute();
    void acPasteExecute();
    void acDeleteExecute();
    void acImportExecute();
    void acExportExecute();

Q_SIGNALS:
    // An object was selected, or the selection moved or changed size.
    void SelectionChanged();
    // Objects were created, pasted or deleted, or a design was loaded.
    void ComponentListChanged();

protected:
    // Writes the report to FileName (section file here).
    virtual void SaveReport();
    virtual bool UseRecentFiles() const { return true; }
    // Enables or disables what may not run while a report runs.
    virtual void UpdateRunActions();

    void FormCreate() override;
    void FormShow() override;
    bool CloseQuery() override;
    // The end of a close (placements, recent files, tool windows).
    virtual void FormClose();
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs f as one action: the silent abort ends it quietly, other
    // failures reach the error box.
    void RunAction(const std::function<void()>& f);
    void SetRunning(bool running);
    // The sections of a section file into the report (info only when given).
    void SetSectionDesign(const QStringList* info, const QStringList& page, const QStringList& code);

private:
    TvxrReportDesigner* FDesigner;
    QMainWindow* FFrame;
    QToolBar* FToolBar;
    QMenu *FFileMenu, *FEditMenu, *FViewMenu, *FOptionsMenu, *FHelpMenu, *FPopupMenu;
    QScrollArea* FScrollBox;
    TvxrDesignSurface* FSurface;
    QVBoxLayout* FTopPlace;
    QDockWidget* FInspectorDock;
    QPointer<TObjectInspector> FInspector;
    QDockWidget* FCodeDock;
    QStringList FPageAsRead;
    QString FPageAsLaidOut;   // the page text the surface gave right after the read
    TCodeForm* FCodeForm;
    QAction* FSelect;
    QActionGroup* FPaletteGroup;
    QList<QAction*> FPalette;
    QList<QPointer<QAction>> FPlugged;
    TvxRecentFiles* FRecentFiles = nullptr;
    QString FFileName;
    bool FUntitled = true;
    bool FSaved = false;
    bool FRunning = false;
    bool FCloseAfterRun = false;
    bool FShownOnce = false;
    bool FClosing = false;
    // No code panel height of the author's yet: the panel takes its default
    // share of the window and follows the window's size.
    bool FCodeHeightFollows = false;
    TControl* FFirstPasted = nullptr;
    std::unique_ptr<QStringList> FPageSnapshot;
    std::unique_ptr<QStringList> FCodeSnapshot;

    void CreateActions();
    void CreateMenus();
    void CreatePalette();
    void CreateDocks();
    int DefaultCodeHeight() const;
    void FollowWindowWithCode();
    // A floated code window: framed, beside the inspector.
    void PlaceFloatingCode();
    void InstallDesignerHandlers();
    void MoveSelection(int dx, int dy, bool resize);
    void SelectAfterEscape();
    void PopupAt(const QPoint& pos);
    void ZOrder(bool toFront);
};
