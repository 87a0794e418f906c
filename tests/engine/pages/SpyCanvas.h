#pragma once
// A canvas that writes down what reaches its device, to see exactly what a
// replay asks for.

#include "platform/emf/Canvas.h"

#include <QString>

#include <string>
#include <vector>

namespace lm::test {

class TSpyCanvas : public TCanvas
{
public:
    struct TCall
    {
        std::string Op;
        std::vector<int> Args;
        QString Text;
        std::vector<int> Dx;
    };

    TSpyCanvas() { SetResolution(96, 96); }
    std::vector<TCall> Calls;
    std::vector<TLogPen> Pens;
    std::vector<TLogFont> Fonts;
    std::vector<TLogBrush> Brushes;

    std::vector<TCall> Of(const std::string& op) const
    {
        std::vector<TCall> out;
        for (const TCall& c : Calls)
            if (c.Op == op)
                out.push_back(c);
        return out;
    }

protected:
    void DevSelectPen(const TLogPen& p) override { Pens.push_back(p); }
    void DevSelectBrush(const TLogBrush& b) override { Brushes.push_back(b); }
    void DevSelectFont(const TLogFont& f, const std::shared_ptr<const TFontMetrics>&) override { Fonts.push_back(f); }
    void DevSetTextColor(COLORREF c) override { Calls.push_back({"textcolor", {int(c)}, {}, {}}); }
    void DevSetBkColor(COLORREF c) override { Calls.push_back({"bkcolor", {int(c)}, {}, {}}); }
    void DevSetBkMode(int m) override { Calls.push_back({"bkmode", {m}, {}, {}}); }
    void DevSetTextAlign(uint32_t a) override { Calls.push_back({"align", {int(a)}, {}, {}}); }
    void DevSetPolyFillMode(int m) override { Calls.push_back({"fillmode", {m}, {}, {}}); }
    void DevSetArcDirection(int d) override { Calls.push_back({"arcdir", {d}, {}, {}}); }
    void DevSetStretchBltMode(int m) override { Calls.push_back({"stretch", {m}, {}, {}}); }
    void DevMoveTo(const TPoint& p) override { Calls.push_back({"moveto", {p.x(), p.y()}, {}, {}}); }
    void DevLineTo(const TPoint& p) override { Calls.push_back({"lineto", {p.x(), p.y()}, {}, {}}); }
    void DevPoly(TPolyKind k, const TPoint* pts, int n) override
    {
        TCall c{"poly", {int(k)}, {}, {}};
        for (int i = 0; i < n; ++i) {
            c.Args.push_back(pts[i].x());
            c.Args.push_back(pts[i].y());
        }
        Calls.push_back(c);
    }
    void DevRectangle(const TRect& r) override { Calls.push_back({"rect", {r.Left, r.Top, r.Right, r.Bottom}, {}, {}}); }
    void DevEllipse(const TRect& r) override { Calls.push_back({"ellipse", {r.Left, r.Top, r.Right, r.Bottom}, {}, {}}); }
    void DevRoundRect(const TRect& r, const TSize& c) override
    {
        Calls.push_back({"roundrect", {r.Left, r.Top, r.Right, r.Bottom, c.cx, c.cy}, {}, {}});
    }
    void DevArc(TArcKind k, const TRect& r, const TPoint& s, const TPoint& e) override
    {
        Calls.push_back({"arc", {int(k), r.Left, r.Top, r.Right, r.Bottom, s.x(), s.y(), e.x(), e.y()}, {}, {}});
    }
    void DevAngleArc(const TPoint& c, int radius, float, float) override
    {
        Calls.push_back({"anglearc", {c.x(), c.y(), radius}, {}, {}});
    }
    void DevSetPixel(const TPoint& p, COLORREF c) override { Calls.push_back({"pixel", {p.x(), p.y(), int(c)}, {}, {}}); }
    void DevFloodFill(const TPoint& p, COLORREF, int) override { Calls.push_back({"flood", {p.x(), p.y()}, {}, {}}); }
    void DevExtTextOut(const TPoint& p, uint32_t o, const TRect* r, QStringView t, const int* dx) override
    {
        TCall c{"text", {p.x(), p.y(), int(o)}, t.toString(), {}};
        if (r) {
            c.Args.insert(c.Args.end(), {r->Left, r->Top, r->Right, r->Bottom});
        }
        c.Dx.assign(dx, dx + t.size());
        Calls.push_back(c);
    }
    void DevStretchDIBits(const TDibBlit& b) override
    {
        Calls.push_back({"dib", {b.XDest, b.YDest, b.CXDest, b.CYDest, b.CXSrc, b.CYSrc}, {}, {}});
    }
    void DevPatBlt(const TRect& r, uint32_t rop) override
    {
        Calls.push_back({"patblt", {r.Left, r.Top, r.Right, r.Bottom, int(rop)}, {}, {}});
    }
    void DevIntersectClipRect(const TRect& r) override { Calls.push_back({"clip", {r.Left, r.Top, r.Right, r.Bottom}, {}, {}}); }
    void DevExcludeClipRect(const TRect& r) override { Calls.push_back({"exclude", {r.Left, r.Top, r.Right, r.Bottom}, {}, {}}); }
    void DevResetClip() override { Calls.push_back({"resetclip", {}, {}, {}}); }
    void DevSelectClipPath(int m) override { Calls.push_back({"clippath", {m}, {}, {}}); }
    void DevPath(TPathOp op) override { Calls.push_back({"path", {int(op)}, {}, {}}); }
    TRect DeviceArea() const override { return TRect(0, 0, 1000, 1000); }
};

} // namespace lm::test
