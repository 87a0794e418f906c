#pragma once
// TvxForm: the base of the program's own tool windows and dialogs. It adds
// to a dialog window:
//   - translation of every text once the form and its children exist
//     (the subclass calls DoCreate at the end of its constructor; the first
//     show does it otherwise);
//   - with SavePosToIni, its placement restored when shown and saved when
//     it closes, in section "FormPlacement" of the ini file GetIniFileName
//     names, under the form's class name ("TObjectInspector"), so every
//     instance of a class shares one placement;
//   - when shown while a window of the program is active, the focus moved
//     to the next control and back, so the focused control's enter handling
//     (selecting its text, its colour) runs with the form visible;
//   - Ctrl+Alt+F12 calls DoHotKey.
// Sizeable forms restore position, size and maximized state, each only when
// it lies on the screen; forms with a fixed border only their position.

#include "platform/classes/FormBorderStyle.h"

#include <QDialog>
#include <QString>

// The application folder below the all-users settings folder in which the
// forms keep their placements; empty (the ini beside the program) until the
// program names it.
QString AppFolderName();
void SetAppFolderName(const QString& name);


class TvxForm : public QDialog
{
    Q_OBJECT

public:
    explicit TvxForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TvxForm() override;

    bool SavePosToIni() const { return FSavePosToIni; }
    void SetSavePosToIni(bool value) { FSavePosToIni = value; }
    // Sizeable (the default) or fixed: a fixed form keeps the size it has
    // when first shown.
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value) { FBorderStyle = value; }
    bool IsSizeable() const { return FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin; }

    // The ini key of the placement: the class name.
    QString PlacementKey() const;
    // Applies a placement text ("Left|Top|Right|Bottom|Maximized"). Empty:
    // the stored one. A fixed form reads the stored text in any case and
    // takes Left and Top from it, each only when it reads as an integer.
    void LoadPlacement(const QString& placement = QString());
    // Writes the form's placement to the ini file (failures are ignored).
    void SavePlacement();

    // The file that holds the placement: the ini beside the program while
    // AppFolderName is empty, else <all-users settings>/<AppFolderName>/
    // <program name>.ini.
    virtual QString GetIniFileName() const;

    // Runs FormCreate, then translates the form and its children (once).
    void DoCreate();

    // Closing (accept, reject, done, the close button, Esc) asks CloseQuery
    // first; a form that refuses stays open and saves nothing.
    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    // The form's own creation step, before translation (OnCreate).
    virtual void FormCreate() {}
    // The form's own show step (OnShow).
    virtual void FormShow() {}
    // Whether the form may close (OnCloseQuery); true by default.
    virtual bool CloseQuery() { return true; }
    // Ctrl+Alt+F12 on the form; nothing by default.
    virtual void DoHotKey() {}

    void showEvent(QShowEvent* event) override;

private:
    bool FSavePosToIni = false;
    TFormBorderStyle FBorderStyle = bsSizeable;
    bool FCreated = false;

    void LoadFixedPosition();
    void RevisitFocus();
};
