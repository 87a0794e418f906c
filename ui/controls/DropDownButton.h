#pragma once
// TvxDropDownButton: a flat 20 x 20 swatch button that shows a picture, else
// its caption, else a box in its colour (none for clNone). It shows an edge
// while the mouse is over it (sunken while pressed); only one button of a
// parent is lit at a time.

#include "platform/graphics/Graphics.h"

#include <QPixmap>
#include <QWidget>

class TvxDropDownButton : public QWidget
{
    Q_OBJECT

public:
    explicit TvxDropDownButton(QWidget* parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    const QPixmap& Bitmap() const { return FBitmap; }
    void SetBitmap(const QPixmap& value);

    bool Hot() const { return FHot; }
    bool Pressed() const { return FPressed; }
    void SetHot(bool value);

    QSize sizeHint() const override { return QSize(20, 20); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor FColor = clNone;
    QString FCaption;
    QPixmap FBitmap;
    bool FHot = false;
    bool FPressed = false;
};
