#pragma once
// TvxCustomPanel / TvxPanel: a panel that paints its own face: the client
// area filled with Color, a one-pixel frame in clGradientInactiveCaption in
// place of raised or lowered bevels (visual themes are on), and the caption
// on one line, vertically centred, aligned by Alignment. Bevels and
// BorderWidth still take their room from the client area, in which the
// panel's children are aligned (SetAlign of AlignLayout.h).

#include "engine/widgets/ControlTypes.h"
#include "platform/classes/Alignment.h"
#include "platform/graphics/Graphics.h"

#include <QString>
#include <QWidget>

class TvxCustomPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TvxCustomPanel(QWidget* parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor FColor = clBtnFace;
    QString FCaption;
    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;

    void UpdateClientArea();
};

class TvxPanel : public TvxCustomPanel
{
    Q_OBJECT

public:
    using TvxCustomPanel::TvxCustomPanel;
};
