#pragma once
// A window's placement kept as one ini value: "Left|Top|Right|Bottom|M"
// (M = 1 when maximized), e.g. 120|80|920|680|0, stored in section
// "FormPlacement" under the window's name. ";" is accepted for "|" when read.
// The rules work on IPlacementWindow, so they run without windows; the
// window target adapts widgets to it.

#include <QSize>
#include <QString>

class IPlacementWindow
{
public:
    virtual ~IPlacementWindow() = default;
    // The window's name: the ini key.
    virtual QString PlacementName() const = 0;
    // Bounds of the window in its normal (not maximized) state.
    virtual int PlacementLeft() const = 0;
    virtual int PlacementTop() const = 0;
    virtual int PlacementWidth() const = 0;
    virtual int PlacementHeight() const = 0;
    virtual bool PlacementMaximized() const = 0;
    virtual void SetPlacementLeft(int value) = 0;
    virtual void SetPlacementTop(int value) = 0;
    virtual void SetPlacementWidth(int value) = 0;
    virtual void SetPlacementHeight(int value) = 0;
    virtual void SetPlacementMaximized() = 0;
    // Size of the screen the window is on.
    virtual QSize PlacementScreenSize() const = 0;
};

// A placement without a window: the values and the screen size.
struct TWindowPlacementState : IPlacementWindow
{
    QString Name;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
    QSize ScreenSize{1920, 1080};

    QString PlacementName() const override { return Name; }
    int PlacementLeft() const override { return Left; }
    int PlacementTop() const override { return Top; }
    int PlacementWidth() const override { return Width; }
    int PlacementHeight() const override { return Height; }
    bool PlacementMaximized() const override { return Maximized; }
    void SetPlacementLeft(int value) override { Left = value; }
    void SetPlacementTop(int value) override { Top = value; }
    void SetPlacementWidth(int value) override { Width = value; }
    void SetPlacementHeight(int value) override { Height = value; }
    void SetPlacementMaximized() override { Maximized = true; }
    QSize PlacementScreenSize() const override { return ScreenSize; }
};

// The placement value of the window.
QString GetFormPlacement(const IPlacementWindow& form);
// Applies a placement value: each number only when it lies on the screen
// (0 < Left < screen width, 0 < Top < screen height; width and height are
// Right/Bottom minus the current Left/Top and must lie between 0 and the
// screen size); a last number of 1 maximizes. "" changes nothing; a part
// that is not an integer ends it, keeping what was applied. Never raises.
void SetFormPlacement(IPlacementWindow& form, const QString& value);

void LoadFormPlacementFromIni(IPlacementWindow& form, const QString& iniFile);
bool SaveFormPlacementToIni(const IPlacementWindow& form, const QString& iniFile);
// The same with the ini beside the program.
void LoadFormPlacement(IPlacementWindow& form);
bool SaveFormPlacement(const IPlacementWindow& form);
