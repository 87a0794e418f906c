#include "engine/design/DesignPaint.h"

#include "engine/design/DesignLooks.h"
#include "engine/report/ReportUnits.h"
#include "platform/classes/Controls.h"
#include "platform/classes/TypeInfo.h"
#include "platform/emf/PainterCanvas.h"

#include <QHash>
#include <QMutex>
#include <QPainter>

namespace {

QHash<const ClassInfo*, TDesignPainter>& designLooks()
{
    static QHash<const ClassInfo*, TDesignPainter> looks;
    return looks;
}

} // namespace

void RegisterDesignLook(const ClassInfo& aClass, TDesignPainter painter)
{
    designLooks().insert(&aClass, painter);
}

TDesignPainter FindDesignLook(const TControl& control)
{
    InitDesignLooks();
    for (const ClassInfo* c = &control.ClassType(); c; c = c->Parent())
        if (TDesignPainter painter = designLooks().value(c, nullptr))
            return painter;
    return nullptr;
}

void PaintDesignLook(TControl& control, TCanvas& canvas)
{
    if (TDesignPainter painter = FindDesignLook(control))
        painter(control, canvas);
}

void PaintDesignLook(TControl& control, QPainter& painter)
{
    TPainterCanvas canvas(&painter, ScreenPixelsPerInch(), ScreenPixelsPerInch());
    PaintDesignLook(control, canvas);
}

void DrawSelectionCorners(TCanvas& canvas, const TRect& r)
{
    TPen* pen = canvas.Pen();
    pen->SetStyle(psSolid);
    pen->SetWidth(1);
    pen->SetColor(kDesignColor);
    const auto corner = [&canvas](int x1, int y1, int x2, int y2, int x3, int y3) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
        canvas.LineTo(x3, y3);
    };
    corner(r.Left, r.Top + 5, r.Left, r.Top, r.Left + 5, r.Top);
    corner(r.Right - 5, r.Top, r.Right, r.Top, r.Right, r.Top + 5);
    corner(r.Right, r.Bottom - 5, r.Right, r.Bottom, r.Right - 5, r.Bottom);
    corner(r.Left + 5, r.Bottom, r.Left, r.Bottom, r.Left, r.Bottom - 5);
}

void DrawFrameLines(TCanvas& canvas, const TRect& r, TFrameBorder frame, const TPen& pen)
{
    TPen* cp = canvas.Pen();
    cp->SetWidth(pen.Width());
    cp->SetColor(pen.Color());
    cp->SetStyle(pen.Style());
    const int w = pen.Width();
    const TPoint path[] = {{r.Left, r.Top}, {r.Right - w, r.Top}, {r.Right - w, r.Bottom - w}, {r.Left, r.Bottom - w},
                           {r.Left, r.Top}};
    const TFrameBorderSide sides[] = {fbTop, fbRight, fbBottom, fbLeft};
    for (int i = 0; i < 4; ++i) {
        if (!HasSide(frame, sides[i]))
            continue;
        canvas.MoveTo(path[i].x(), path[i].y());
        canvas.LineTo(path[i + 1].x(), path[i + 1].y());
    }
}

void InitDesignLooks()
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done)
        return;
    done = true;
    RegisterBuiltInDesignLooks();
}
