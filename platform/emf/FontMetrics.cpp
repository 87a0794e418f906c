/*
 * Measures text the way GDI font metrics describe it, using the real font files found through Qt.
 * TFontFace::Resolve loads a face once per family, rounded weight and slant, reading its ascent,
 * descent, widths, underline and strikeout from the font's OpenType tables in design units, and
 * fills glyph advances lazily in 256-character pages. TFontMetrics::For turns a TLogFont into a
 * TTextMetric by scaling those design units to the requested height and width. Its advance and
 * width methods then multiply design advances by one unit scale. Both caches are per thread, and
 * each is cleared whole once it grows past its limit.
 */
#include "platform/emf/FontMetrics.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>

namespace {

// Cache key for faces; Weight is already rounded to a multiple of 100 by Resolve, so nearby
// weights share an entry.
struct FaceKey
{
    QString Family;   // lower case
    int Weight;
    bool Italic;
    bool operator==(const FaceKey&) const = default;
};

// Found by argument lookup so that QHash can take FaceKey as a key.
size_t qHash(const FaceKey& k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.Family, k.Weight, k.Italic);
}

// Faces that Windows documents name, mapped to the metric-compatible fonts
// the set-up installs; fontconfig maps the three classic ones itself, the
// others would otherwise fall to a wider default.
const QHash<QString, QString>& FaceSubstitutes()
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("microsoft sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms shell dlg"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms shell dlg 2"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial unicode ms"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("ms serif"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("calibri"), QStringLiteral("Carlito")},
        {QStringLiteral("cambria"), QStringLiteral("Caladea")},
    };
    return map;
}

// An empty or blank request gets the default sans face. Without a QGuiApplication there is no font
// database to ask, so the substitute is returned unchecked; with one, it is used only if
// installed.
QString SubstituteFamily(const QString& requested)
{
    const QHash<QString, QString>& map = FaceSubstitutes();
    const QString key = requested.trimmed().toLower();
    if (key.isEmpty())
        return QStringLiteral("Liberation Sans");
    const auto it = map.constFind(key);
    if (it == map.cend())
        return requested;
    if (!QGuiApplication::instance() || QFontDatabase::hasFamily(it.value()))
        return it.value();
    return requested;
}

// Reads a signed big-endian 16-bit value from a font table, giving 0 for any offset that would
// reach past the table, so short or missing tables read as zeros.
int16_t BE16(const QByteArray& t, int off)
{
    if (off < 0 || off + 2 > t.size())
        return 0;
    return int16_t((uint8_t(t.at(off)) << 8) | uint8_t(t.at(off + 1)));
}
uint16_t UBE16(const QByteArray& t, int off)
{
    return uint16_t(BE16(t, off));
}
uint32_t UBE32(const QByteArray& t, int off)
{
    if (off < 0 || off + 4 > t.size())
        return 0;
    // The bounds check comes first because the two halves would each fall back to 0 separately.
    return (uint32_t(uint16_t(BE16(t, off))) << 16) | uint16_t(BE16(t, off + 2));
}

// Each thread has its own caches, created on first use, so no locking is needed when measuring.
thread_local QHash<FaceKey, std::shared_ptr<const TFontFace>>* tFaces = nullptr;
thread_local QHash<TLogFont, std::shared_ptr<const TFontMetrics>>* tMetrics = nullptr;

QHash<FaceKey, std::shared_ptr<const TFontFace>>& Faces()
{
    if (!tFaces)
        tFaces = new QHash<FaceKey, std::shared_ptr<const TFontFace>>();
    return *tFaces;
}

QHash<TLogFont, std::shared_ptr<const TFontMetrics>>& MetricsCache()
{
    if (!tMetrics)
        tMetrics = new QHash<TLogFont, std::shared_ptr<const TFontMetrics>>();
    return *tMetrics;
}

// C0 controls, DEL and the C1 range; these get no fallback measurement.
bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

} // namespace

// Escapement, Orientation and the precision and quality fields are not hashed; For clears them in
// its keys anyway.
size_t qHash(const TLogFont& f, size_t seed) noexcept
{
    return qHashMulti(seed, f.Height, f.Width, f.Weight, f.Italic, f.Underline, f.StrikeOut, f.CharSet,
                      f.PitchAndFamily, f.FaceName);
}

// ---- TFontFace ---------------------------------------------------------------------

std::shared_ptr<const TFontFace> TFontFace::Resolve(const QString& family, int weight, bool italic)
{
    // Rounds to the nearest hundred within 100..900: 550 becomes 600, 449 becomes 400, 1000
    // becomes 900, and 0 or less means FW_NORMAL.
    weight = weight <= 0 ? FW_NORMAL : std::clamp((weight + 50) / 100 * 100, 100, 900);
    FaceKey key{family.toLower(), weight, italic};
    auto& faces = Faces();
    const auto it = faces.constFind(key);
    if (it != faces.cend())
        return it.value();
    auto face = std::make_shared<TFontFace>();
    face->Load(family, weight, italic);
    // Clearing drops only the cache's references; metrics already built keep their faces through
    // their shared pointers.
    if (faces.size() > 512)
        faces.clear();
    faces.insert(key, face);
    return face;
}

void InstallFaceSubstitutes()
{
    static std::atomic_bool installed = false;
    // Double-checked: the atomic skips the lock once done. Without an application it returns
    // unmarked, so a later call can still install.
    if (installed || !QGuiApplication::instance())
        return;
    static std::mutex lock;
    const std::lock_guard guard(lock);
    if (installed)
        return;
    const QHash<QString, QString>& map = FaceSubstitutes();
    // A Windows name is redirected only when it is not itself installed and its substitute is.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!QFontDatabase::hasFamily(it.key()) && QFontDatabase::hasFamily(it.value()))
            QFont::insertSubstitution(it.key(), it.value());
    installed = true;
}

void TFontFace::Load(const QString& family, int weight, bool italic)
{
    FWeight = weight;
    FItalic = italic;
    FFamily = family;
    {
        const QString key = family.trimmed().toLower();
        FSymbolFace = key == QLatin1String("symbol") || key.startsWith(QLatin1String("wingdings"))
            || key == QLatin1String("webdings");
    }
    if (!QGuiApplication::instance())
        return;   // no font database: keep the built-in proportions
    QFont f(SubstituteFamily(family));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    // The raw font is loaded at any size, then set to one pixel per design unit, so design-metric
    // advances below come out in font units.
    f.setPixelSize(100);
    FRaw = QRawFont::fromFont(f);
    if (!FRaw.isValid())
        return;
    FFamily = FRaw.familyName();
    FUnitsPerEm = std::max(16, int(FRaw.unitsPerEm()));
    FRaw.setPixelSize(FUnitsPerEm);
    FQFont = f;

    const QByteArray head = FRaw.fontTable("head");
    const QByteArray hhea = FRaw.fontTable("hhea");
    const QByteArray os2 = FRaw.fontTable("OS/2");
    const QByteArray post = FRaw.fontTable("post");
    const int hheaAsc = BE16(hhea, 4);
    const int hheaDesc = BE16(hhea, 6);
    const int hheaGap = BE16(hhea, 8);
    // Offsets 74 and 76 are usWinAscent and usWinDescent, the last fields read, so the table needs
    // 78 bytes; otherwise hhea (descender stored negative) or Qt's values are used.
    if (os2.size() >= 78) {
        FWinAscent = UBE16(os2, 74);
        FWinDescent = UBE16(os2, 76);
        FAvgCharWidth = BE16(os2, 2);
        FStrikeoutSize = BE16(os2, 26);
        FStrikeoutPos = BE16(os2, 28);
    } else {
        FWinAscent = hheaAsc > 0 ? hheaAsc : int(FRaw.ascent());
        FWinDescent = hheaDesc < 0 ? -hheaDesc : int(FRaw.descent());
        FAvgCharWidth = int(FRaw.averageCharWidth());
        FStrikeoutSize = std::max(1, FUnitsPerEm / 20);
        FStrikeoutPos = FUnitsPerEm / 4;
    }
    // A zero cell would divide by zero in For; with 2048 units per em this gives 1843 and 409.
    if (FWinAscent + FWinDescent <= 0) {
        FWinAscent = FUnitsPerEm * 9 / 10;
        FWinDescent = FUnitsPerEm / 5;
    }
    // The average width of lower-case text as the platform measures it
    // (letters and the blank weighted by their frequency in English), which
    // newer fonts no longer store.
    static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                    56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2, 166};
    QChar letters[27];
    for (int i = 0; i < 26; ++i)
        letters[i] = QChar(char16_t(u'a' + i));
    letters[26] = QChar(u' ');
    quint32 glyphs[27];
    int count = 27;
    // The weights sum to 1000, so sum/1000 is the weighted mean advance in design units; it is
    // used only when no character maps to glyph 0.
    if (FRaw.glyphIndexesForChars(letters, 27, glyphs, &count) && count == 27) {
        QPointF adv[27];
        FRaw.advancesForGlyphIndexes(glyphs, adv, 27, QRawFont::UseDesignMetrics);
        double sum = 0;
        bool all = true;
        for (int i = 0; i < 27; ++i) {
            all = all && glyphs[i] != 0;
            sum += weights[i] * adv[i].x();
        }
        if (all)
            FAvgCharWidth = int(std::lround(sum / 1000));
    }
    if (FAvgCharWidth <= 0)
        FAvgCharWidth = std::max(1, int(FRaw.averageCharWidth()));
    FMaxAdvance = hhea.size() >= 12 ? UBE16(hhea, 10) : int(FRaw.maxCharWidth());
    // The hhea line gap minus how far the Windows cell exceeds the hhea cell: a 2400 cell against
    // 2300 with a gap of 200 leaves 100, never below 0.
    FExternalLeading =
        std::max(0, hheaGap - ((FWinAscent + FWinDescent) - (hheaAsc - hheaDesc)));
    if (post.size() >= 16) {
        // post stores the underline position as positive above the baseline; negating makes it a
        // distance below.
        FUnderlinePos = -BE16(post, 8);
        FUnderlineSize = BE16(post, 10);
        FFixedPitch = UBE32(post, 12) != 0;
    }
    if (FUnderlineSize <= 0)
        FUnderlineSize = std::max(1, FUnitsPerEm / 20);
    Q_UNUSED(head);
}

void TFontFace::FillPage(int page) const
{
    auto p = std::make_unique<Page>();
    if (FRaw.isValid()) {
        QChar chars[256];
        for (int i = 0; i < 256; ++i)
            chars[i] = QChar(char16_t(page * 256 + i));
        // Surrogate code units have no glyphs of their own.
        if (page >= 0xD8 && page <= 0xDF) {
            FPages[size_t(page)] = std::move(p);
            return;
        }
        quint32 glyphs[256];
        int n = 256;
        FRaw.glyphIndexesForChars(chars, 256, glyphs, &n);
        QPointF adv[256];
        FRaw.advancesForGlyphIndexes(glyphs, adv, 256, QRawFont::UseDesignMetrics);
        for (int i = 0; i < 256; ++i) {
            Glyph& g = (*p)[size_t(i)];
            g.Index = glyphs[i];
            g.Advance = float(adv[i].x());
            const char32_t cp = char32_t(page * 256 + i);
            // Recursion goes to page 0, never back to page 0xF0.
            if (g.Index == 0 && FSymbolFace && page == 0xF0 && i >= 0x20) {
                // Symbol fonts are also addressed at U+F020..U+F0FF; faces
                // that stand in for them hold the glyphs at the single-byte codes.
                g = GlyphFor(char32_t(i));
                continue;
            }
            if (g.Index == 0 && !IsControl(cp)) {
                // Another face draws it; measure it there.
                const QFontMetricsF fm(FallbackFont(FUnitsPerEm));
                g.Advance = float(fm.horizontalAdvance(QString(QChar(char16_t(cp)))));
                g.Fallback = true;
            }
        }
    } else {
        // With no font file, every non-control character is half an em wide and controls are zero
        // width.
        for (int i = 0; i < 256; ++i)
            (*p)[size_t(i)].Advance = IsControl(char32_t(page * 256 + i)) ? 0.0f : float(FUnitsPerEm) * 0.5f;
    }
    FPages[size_t(page)] = std::move(p);
}

// Measures one character outside the Basic Multilingual Plane; fromUcs4 yields a surrogate pair,
// whose glyph comes first.
TFontFace::Glyph TFontFace::LookUp(char32_t cp) const
{
    Glyph g;
    if (!FRaw.isValid()) {
        g.Advance = float(FUnitsPerEm) * 0.5f;
        return g;
    }
    const QString s = QString::fromUcs4(&cp, 1);
    quint32 glyphs[2] = {0, 0};
    int n = 2;
    FRaw.glyphIndexesForChars(s.constData(), int(s.size()), glyphs, &n);
    g.Index = n > 0 ? glyphs[0] : 0;
    if (g.Index != 0) {
        QPointF adv;
        FRaw.advancesForGlyphIndexes(&g.Index, &adv, 1, QRawFont::UseDesignMetrics);
        g.Advance = float(adv.x());
    } else {
        const QFontMetricsF fm(FallbackFont(FUnitsPerEm));
        g.Advance = float(fm.horizontalAdvance(s));
        g.Fallback = true;
    }
    return g;
}

const TFontFace::Glyph& TFontFace::GlyphFor(char32_t cp) const
{
    // Characters below U+10000 live in one of 256 lazily filled pages; higher ones live in a hash
    // that is emptied past 4096 entries.
    if (cp < 0x10000) {
        const int page = int(cp >> 8);
        if (!FPages[size_t(page)])
            FillPage(page);
        return (*FPages[size_t(page)])[cp & 0xFF];
    }
    auto it = FSupplementary.find(cp);
    if (it == FSupplementary.end()) {
        if (FSupplementary.size() > 4096)
            FSupplementary.clear();
        it = FSupplementary.insert(cp, LookUp(cp));
    }
    return it.value();
}

// Takes a glyph index, not a character, for text recorded as glyph indices.
float TFontFace::GlyphAdvance(uint32_t glyphIndex) const
{
    if (!FRaw.isValid())
        return float(FUnitsPerEm) * 0.5f;
    QPointF adv;
    FRaw.advancesForGlyphIndexes(&glyphIndex, &adv, 1, QRawFont::UseDesignMetrics);
    return float(adv.x());
}

QRawFont TFontFace::RawFontAt(double pixelSize) const
{
    QRawFont r = FRaw;
    if (r.isValid())
        r.setPixelSize(pixelSize);
    return r;
}

QFont TFontFace::FallbackFont(double pixelSize) const
{
    QFont f = FQFont;
    // FQFont stays empty when the raw font failed to load; the requested family name is used then.
    if (f.family().isEmpty())
        f.setFamily(FFamily);
    f.setPixelSize(std::max(1, int(pixelSize + 0.5)));
    return f;
}

// ---- TFontMetrics -------------------------------------------------------------------

std::shared_ptr<const TFontMetrics> TFontMetrics::For(const TLogFont& font)
{
    TLogFont key = font;
    // Rotation and rendering precision do not change advances, so fonts differing only in them
    // share one entry.
    key.Escapement = 0;
    key.Orientation = 0;
    key.OutPrecision = key.ClipPrecision = key.Quality = 0;
    auto& cache = MetricsCache();
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return it.value();

    auto m = std::make_shared<TFontMetrics>();
    m->FLogFont = key;
    m->FFace = TFontFace::Resolve(key.FaceName, key.Weight, key.Italic != 0);
    const TFontFace& face = *m->FFace;
    const double upem = face.UnitsPerEm();
    const double cell = double(face.WinAscent() + face.WinDescent());
    // Heights beyond any page are clamped so that no layout arithmetic overflows.
    const double h = std::clamp(double(key.Height), -32768.0, 32768.0);
    // Negative height is the em size, positive is the cell height (ascent plus descent), and zero
    // means a 16-unit cell. With 2048 units per em and a 2400 cell, Height 20 gives an em of about
    // 17.07.
    double em;
    if (h < 0)
        em = -h;
    else if (h > 0)
        em = h * upem / cell;
    else
        em = 16.0 * upem / cell;
    m->FEm = em;
    const double s = em / upem;
    TTextMetric& tm = m->FMetric;
    tm.tmAscent = RoundCoord(face.WinAscent() * s);
    tm.tmDescent = RoundCoord(face.WinDescent() * s);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // The cell's excess over the em, e.g. ascent 15 plus descent 5 against an em of 17 gives 3.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - RoundCoord(em));
    tm.tmExternalLeading = RoundCoord(face.ExternalLeading() * s);
    const double naturalAvg = face.AvgCharWidth() * s;
    double stretch = 1.0;
    const int w = std::clamp(key.Width, -32768, 32768);
    // A requested width stretches every advance: a natural average of 8.5 with Width 17 gives a
    // stretch of 2.
    if (w != 0 && naturalAvg > 0)
        stretch = std::abs(double(w)) / naturalAvg;
    m->FStretch = stretch;
    m->FUnitScale = s * stretch;
    tm.tmAveCharWidth = w != 0 ? std::abs(w) : RoundCoord(naturalAvg);
    tm.tmMaxCharWidth = RoundCoord(face.MaxAdvance() * s * stretch);
    tm.tmWeight = key.Weight > 0 ? key.Weight : FW_NORMAL;
    tm.tmItalic = key.Italic ? 1 : 0;
    tm.tmUnderlined = key.Underline ? 1 : 0;
    tm.tmStruckOut = key.StrikeOut ? 1 : 0;
    // TMPF_FIXED_PITCH set means variable pitch; vector and TrueType bits.
    tm.tmPitchAndFamily = uint8_t((face.FixedPitch() ? 0 : 1) | 2 | 4);
    // DEFAULT_CHARSET (1) is reported as ANSI_CHARSET (0).
    tm.tmCharSet = key.CharSet == 1 ? 0 : key.CharSet;

    if (cache.size() > 2048)
        cache.clear();
    cache.insert(key, m);
    return m;
}

double TFontMetrics::CharAdvance(char32_t cp) const
{
    return FFace->GlyphFor(cp).Advance * FUnitScale;
}

// Fills dx with one entry per UTF-16 unit, so dx must hold text.size() values, and returns the
// rounded total width.
int TFontMetrics::Advances(QStringView text, int* dx, bool glyphIndices) const
{
    double pos = 0;
    int prev = 0;
    AdvancesFrom(text, dx, glyphIndices, pos, prev);
    return prev;
}

// Each entry is the difference of rounded running positions, so entries always add up to the
// rounded total: advances of 3.4 give 3, 4, 3 for a total of 10. Passing pos and prev on lets a
// text measured in pieces round as if whole.
void TFontMetrics::AdvancesFrom(QStringView text, int* dx, bool glyphIndices, double& pos, int& prev) const
{
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        double adv;
        const char16_t c = s[i];
        // Each code unit is taken as a glyph index, with no surrogate pairing.
        if (glyphIndices) {
            adv = FFace->GlyphAdvance(c) * FUnitScale;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            adv = FFace->GlyphFor(QChar::surrogateToUcs4(c, s[i + 1])).Advance * FUnitScale;
            pos += adv;
            const int next = RoundCoord(pos);
            dx[i] = next - prev;
            // The whole advance goes to the high surrogate and the low one gets 0, keeping dx
            // aligned with the UTF-16 units.
            dx[i + 1] = 0;
            prev = next;
            ++i;
            continue;
        } else {
            adv = FFace->GlyphFor(c).Advance * FUnitScale;
        }
        pos += adv;
        const int next = RoundCoord(pos);
        dx[i] = next - prev;
        prev = next;
    }
}

// Rounds only once at the end, matching the value Advances returns for the same text.
int TFontMetrics::TextWidth(QStringView text) const
{
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    double pos = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            pos += FFace->GlyphFor(QChar::surrogateToUcs4(c, s[i + 1])).Advance * FUnitScale;
            ++i;
        } else {
            pos += FFace->GlyphFor(c).Advance * FUnitScale;
        }
    }
    return RoundCoord(pos);
}

// Clears only the calling thread's caches; metrics and faces still referenced elsewhere stay
// alive.
void TFontMetrics::ClearCaches()
{
    if (tMetrics)
        tMetrics->clear();
    if (tFaces)
        tFaces->clear();
}
