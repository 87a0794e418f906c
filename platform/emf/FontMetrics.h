#pragma once
// Text metrics from the real font files, independent of any display: the
// advance of every character and the ascent, descent and average width of a
// logical font at its pixel size. Canvases measure and lay out text with
// them, and the painter canvas places glyphs with the same advances, so a
// recorded page and its replay space text alike.
//
// Faces are resolved through fontconfig (the common Windows faces map to the
// metric-compatible Liberation fonts); each face keeps its glyph indices and
// design advances per character, and each logical font size keeps its
// scaled metrics. Both caches are per thread.

#include "platform/emf/GdiTypes.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <vector>

// Makes Qt's own text layout (QTextDocument, QTextLayout) take the faces
// these metrics take for the common Windows families: without it a rich text
// naming "MS Sans Serif" is laid out in fontconfig's wider default and drawn
// in Liberation Sans, with gaps after every run. Does nothing before a
// QGuiApplication exists; once done, later calls return at once.
void InstallFaceSubstitutes();

// One font file, resolved for a family, weight and slant.
class TFontFace
{
public:
    struct Glyph
    {
        uint32_t Index = 0;      // 0: the face lacks the character
        float Advance = 0;       // design units
        bool Fallback = false;   // drawn with another face by the painter
    };

    // The face for a requested family, weight (100..900) and slant, cached.
    static std::shared_ptr<const TFontFace> Resolve(const QString& family, int weight, bool italic);

    const QString& FamilyName() const { return FFamily; }    // the family actually used
    int Weight() const { return FWeight; }
    bool Italic() const { return FItalic; }
    int UnitsPerEm() const { return FUnitsPerEm; }
    int WinAscent() const { return FWinAscent; }
    int WinDescent() const { return FWinDescent; }
    int ExternalLeading() const { return FExternalLeading; }
    int AvgCharWidth() const { return FAvgCharWidth; }
    int MaxAdvance() const { return FMaxAdvance; }
    int UnderlinePosition() const { return FUnderlinePos; }    // below the baseline, design units
    int UnderlineThickness() const { return FUnderlineSize; }
    int StrikeoutPosition() const { return FStrikeoutPos; }    // above the baseline
    int StrikeoutThickness() const { return FStrikeoutSize; }
    bool FixedPitch() const { return FFixedPitch; }
    bool IsValid() const { return FRaw.isValid(); }

    // Glyph of a code point (BMP lookups are table-based).
    const Glyph& GlyphFor(char32_t codePoint) const;
    // Design advance of a glyph index (for glyph-index text).
    float GlyphAdvance(uint32_t glyphIndex) const;
    // The raw font at a pixel size, for drawing.
    QRawFont RawFontAt(double pixelSize) const;
    // A QFont of this face for characters the face lacks (fallback drawing).
    QFont FallbackFont(double pixelSize) const;

private:
    QString FFamily;
    int FWeight = FW_NORMAL;
    bool FItalic = false;
    QRawFont FRaw;   // at UnitsPerEm pixels: advances are design units
    QFont FQFont;
    int FUnitsPerEm = 2048;
    int FWinAscent = 1854;
    int FWinDescent = 434;
    int FExternalLeading = 0;
    int FAvgCharWidth = 1000;
    int FMaxAdvance = 2000;
    int FUnderlinePos = 200;
    int FUnderlineSize = 150;
    int FStrikeoutPos = 500;
    int FStrikeoutSize = 100;
    bool FFixedPitch = false;
    bool FSymbolFace = false;   // stands in for a symbol font (Symbol, Wingdings)

    using Page = std::array<Glyph, 256>;
    mutable std::array<std::unique_ptr<Page>, 256> FPages;
    mutable QHash<char32_t, Glyph> FSupplementary;

    void Load(const QString& family, int weight, bool italic);
    void FillPage(int page) const;
    Glyph LookUp(char32_t codePoint) const;
    friend class TFontMetrics;
};

// A logical font at its size: scaled metrics and character advances.
class TFontMetrics
{
public:
    // Metrics of a logical font (escapement ignored), cached.
    static std::shared_ptr<const TFontMetrics> For(const TLogFont& font);

    const TTextMetric& Metric() const { return FMetric; }
    const TFontFace& Face() const { return *FFace; }
    const TLogFont& LogFont() const { return FLogFont; }
    // Em height in pixels (the size glyphs are drawn at).
    double EmPixels() const { return FEm; }
    // Horizontal stretch from the logical font's width (1 = natural).
    double Stretch() const { return FStretch; }
    int Ascent() const { return FMetric.tmAscent; }
    int Descent() const { return FMetric.tmDescent; }

    // Advance of one character in pixels, unrounded.
    double CharAdvance(char32_t codePoint) const;
    // Integer advances of a text: the rounded running positions, so that
    // their sum is the rounded width of the whole text. Surrogate pairs give
    // their advance to the first unit and 0 to the second. With glyphIndices
    // the code units are glyph indices of the face. Returns the sum.
    int Advances(QStringView text, int* dx, bool glyphIndices = false) const;
    // The same for a text taken in parts: pos and prev carry the running
    // position and its rounding from the previous part (0 for the first).
    // A part must not end between the two units of a surrogate pair.
    void AdvancesFrom(QStringView text, int* dx, bool glyphIndices, double& pos, int& prev) const;
    int TextWidth(QStringView text) const;

    // Clears the per-thread caches (tests).
    static void ClearCaches();

private:
    TLogFont FLogFont;
    std::shared_ptr<const TFontFace> FFace;
    TTextMetric FMetric;
    double FEm = 0;
    double FStretch = 1;
    double FUnitScale = 0;   // pixels per design unit, stretch included
};

size_t qHash(const TLogFont& font, size_t seed = 0) noexcept;
