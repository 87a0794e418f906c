#include "engine/design/DesignPaint.h"

#include "engine/report/ReportUnits.h"
#include "platform/classes/Controls.h"
#include "platform/classes/TypeInfo.h"
#include "platform/emf/PainterCanvas.h"

#include <QHash>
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

void DrawSelectionCorners(TCanvas& canvas, const TRect& rect)
{
    // Built with the looks.
}

void DrawFrameLines(TCanvas& canvas, const TRect& rect, TFrameBorder frame, const TPen& pen)
{
    // Built with the looks.
}

void InitDesignLooks()
{
    // The looks register here.
}
