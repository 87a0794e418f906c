#pragma once
// Helpers that need real windows: centring, the folder picker, Enter-key
// focus navigation, key rejection, dropping pending events, and window
// placements of widgets (the rules themselves live in engine/base).

#include "engine/base/FormPlacement.h"

#include <QChar>
#include <QEvent>
#include <QString>

class QObject;
class QWidget;

class QLabel;

// A hint window: a frameless tool-tip label in the info colours (clInfoBk,
// clInfoText), not shown; the caller owns it.
QLabel* CreateHintWindow();

// Moves the window (no resize, no activation) to the centre of its screen.
void CenterWindow(QWidget* window);

// Lets the user pick a folder (through the dialog provider). The dialog starts in Folder when it names an
// existing folder, else in Root; it is modal to the whole application. True
// and Folder set when a folder was chosen; Cancel gives false and leaves
// Folder unchanged. (The picker always shows the current path, so ShowPath
// changes nothing; Root is where browsing starts, not a fence.)
bool SelectFolder(const QString& title, const QString& root, QString& folder, bool showPath);

// Enter-key navigation: focuses NextControl when given; else the next
// focusable tab stop after Control among the widgets inside Control's parent,
// in tab order. Running past the last one first tries to turn the nearest
// enclosing QTabWidget with more than one page to its next visible page
// (then it stops); otherwise it wraps round. Children of Control are skipped.
void FocusNextControl(QWidget* control, QWidget* nextControl = nullptr);

// Unless Ctrl is held: Key becomes a null character and, with Beep, the
// system beep sounds.
void RejectKey(QChar& key, Qt::KeyboardModifiers shift, bool beep);

// Drops the posted events of that type waiting for the object (all of them:
// posted events of one type are interchangeable here). A pending quit is
// never dropped, which is what re-posting it after the removal amounts to.
void RemovePendingMessage(QObject* window, QEvent::Type messageId);

// A widget seen through the placement interface: name = objectName, bounds
// = the geometry (of the normal state while maximized), screen = its screen.
class TWidgetPlacement : public IPlacementWindow
{
public:
    explicit TWidgetPlacement(QWidget& widget) : FWidget(widget) {}

    QString PlacementName() const override;
    int PlacementLeft() const override;
    int PlacementTop() const override;
    int PlacementWidth() const override;
    int PlacementHeight() const override;
    bool PlacementMaximized() const override;
    void SetPlacementLeft(int value) override;
    void SetPlacementTop(int value) override;
    void SetPlacementWidth(int value) override;
    void SetPlacementHeight(int value) override;
    void SetPlacementMaximized() override;
    QSize PlacementScreenSize() const override;

private:
    QWidget& FWidget;
};

QString GetFormPlacement(QWidget* form);
void SetFormPlacement(QWidget* form, const QString& value);
void LoadFormPlacementFromIni(QWidget* form, const QString& iniFile);
bool SaveFormPlacementToIni(QWidget* form, const QString& iniFile);
void LoadFormPlacement(QWidget* form);
bool SaveFormPlacement(QWidget* form);
