#include "engine/pages/EMFParser.h"

#include "platform/core/Exceptions.h"
#include "platform/emf/FontMetrics.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {
int Scaled(int v, double scale)
{
    return RoundCoord(double(v) * scale);
}
int Shifted(int v, int offset)
{
    return int(std::clamp<int64_t>(int64_t(v) + offset, INT32_MIN, INT32_MAX));
}
} // namespace

TEMFParser::TEMFParser(TCanvas* target) : TEmfPlayer(target) {}

TEMFParser::~TEMFParser() = default;

void TEMFParser::LoadFromMetafile(const TMetafile& metafile)
{
    FData = metafile.Data();
}

void TEMFParser::Play()
{
    if (FData.isEmpty())
        throw Exception(QStringLiteral("Metafile not loaded"));
    FRecordedFont.reset();
    TEmfPlayer::Play(FData);
}

int TEMFParser::MapX(int x) const
{
    return Shifted(Scaled(x, ScaleX), OffsetX);
}

int TEMFParser::MapY(int y) const
{
    return Shifted(Scaled(y, ScaleY), OffsetY);
}

int TEMFParser::ScaleSizeX(int w) const
{
    return Scaled(w, ScaleX);
}

int TEMFParser::ScaleSizeY(int h) const
{
    return Scaled(h, ScaleY);
}

TLogPen TEMFParser::CreatedPen(const TLogPen& pen, bool extended)
{
    TLogPen p = pen;
    // One-pixel pens stay one pixel; extended pens keep their width.
    if (!extended && p.Width > 1)
        p.Width = ScaleSizeX(p.Width);
    return p;
}

TLogFont TEMFParser::SelectedFont(const TLogFont& font)
{
    FRecordedFont = font;
    TLogFont f = font;
    f.Height = Scaled(f.Height, ScaleY);
    f.Width = Scaled(f.Width, ScaleX);
    return f;
}

bool TEMFParser::FontsOwnAdvances(QStringView text, const std::vector<int>& dx, uint32_t options) const
{
    if (!FRecordedFont || (options & ETO_PDY))
        return false;
    const bool glyphIndices = (options & ETO_GLYPH_INDEX) != 0;
    std::vector<int> own(size_t(text.size()));
    TFontMetrics::For(*FRecordedFont)->Advances(text, own.data(), glyphIndices);
    // Blanks widened or narrowed (a justified run, split by its writer
    // where its words drift) still count as the font's own.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (own[size_t(i)] != dx[size_t(i)] && (glyphIndices || text[i] != u' '))
            return false;
    return true;
}

void TEMFParser::DrawText(const TPoint& ref, uint32_t options, const TRect* rect, QString& text, std::vector<int>& dx)
{
    const int n = int(text.size());
    // Equal advances are kept, scaled. Unequal ones are the font's own at
    // the page's resolution, blanks aside (dropped: the target spaces the
    // text itself), or a picture's own spacing (kept, scaled: its glyphs stay
    // where they were placed, within the boxes laid out for them).
    std::vector<int> spacing;
    bool equal = true;
    if (!dx.empty()) {
        const bool pdy = (options & ETO_PDY) != 0;
        const int first = dx[0];
        for (int i = 0; i < n && equal; ++i) {
            if (dx[size_t(pdy ? 2 * i : i)] != first)
                equal = false;
            if (pdy && dx[size_t(2 * i + 1)] != 0)
                equal = false;
        }
        if (equal)
            spacing.assign(size_t(n), ScaleSizeX(first));
        else if (!FontsOwnAdvances(text, dx, options))
            for (int i = 0; i < n; ++i)
                spacing.push_back(ScaleSizeX(dx[size_t(pdy ? 2 * i : i)]));
    }
    options &= ~ETO_PDY;

    TCanvas* target = Target();
    target->Font()->SetColor(TColor(RememberedTextColor() & 0xFFFFFF));
    target->Realize(csFontValid | csBrushValid);

    if (OnText) {
        const QString before = text;
        OnText(this, text);
        // A longer text carries the common advance on; a shorter one drops
        // it. A replaced text loses advances that were not all equal.
        if (!spacing.empty() && !equal && text != before)
            spacing.clear();
        if (!spacing.empty()) {
            const int advance = spacing.front();
            spacing.resize(size_t(text.size()), advance);
        }
    }
    target->ExtTextOut(ref.x(), ref.y(), options, rect, text, spacing.empty() ? nullptr : spacing.data());
}

void TEMFParser::Unsupported(uint32_t type)
{
    switch (type) {
    case EMR_POLYPOLYLINE: NotImplemented(QStringLiteral("DoPolyPolyLine")); break;
    case EMR_POLYPOLYGON: NotImplemented(QStringLiteral("DoPolyPolyGon")); break;
    case EMR_POLYPOLYLINE16: NotImplemented(QStringLiteral("DoPolyPolyLine16")); break;
    case EMR_POLYPOLYGON16: NotImplemented(QStringLiteral("DoPolyPolygon16")); break;
    case EMR_POLYDRAW: NotImplemented(QStringLiteral("DoPolyDraw")); break;
    case EMR_POLYDRAW16: NotImplemented(QStringLiteral("DoPolyDraw16")); break;
    case EMR_CLOSEFIGURE: NotImplemented(QStringLiteral("DoCloseFigure")); break;
    case EMR_SETDIBITSTODEVICE: NotImplemented(QStringLiteral("DoSetDibitsToDevice")); break;
    case EMR_SETTEXTJUSTIFICATION: NotImplemented(QStringLiteral("DoSetTextJustification")); break;
    case EMR_SMALLTEXTOUT: NotImplemented(QStringLiteral("DoSmallTextOut")); break;
    case EMR_GDICOMMENT: NotImplemented(QStringLiteral("DoGdiComment")); break;
    case EMR_SETLAYOUT: NotImplemented(QStringLiteral("DoAlphaDibBlend")); break;
    default: break;
    }
}

void TEMFParser::NotImplemented(const QString& name)
{
    const QString text = QStringLiteral("Not implemented: ") + name;
    switch (UnsupportedRecordMode) {
    case 0: throw ENotImplemented(text);
    case 1:
        if (OnMessage)
            OnMessage(text, QStringLiteral("Warning"));
        else
            qWarning().noquote() << text;
        break;
    default: break;
    }
}
