// DrawJustifiedText lives apart from FormatVariant: it needs the canvas only.
#include "engine/objects/TextHelpers.h"

#include "platform/emf/Canvas.h"

#include <vector>

namespace {

// Every blank ends a word (two blanks in a row give an empty word); the
// text after the last blank is the last word when it is not empty.
std::vector<QString> SplitWords(const QString& text)
{
    std::vector<QString> words;
    QString current;
    for (QChar c : text) {
        if (c == u' ') {
            words.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        words.push_back(current);
    return words;
}

void DrawPlain(TCanvas& canvas, const QString& text, const TRect& rect)
{
    TRect r = rect;
    canvas.DrawText(text, r, DT_NOPREFIX);
}

} // namespace

void DrawJustifiedText(TCanvas& canvas, const QString& text, const TRect& rect)
{
    const std::vector<QString> words = SplitWords(text);
    const int n = int(words.size());
    if (n < 2) {
        DrawPlain(canvas, text, rect);
        return;
    }
    std::vector<int> widths(static_cast<size_t>(n));
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        widths[size_t(i)] = canvas.TextWidth(words[size_t(i)]);
        sum += widths[size_t(i)];
    }
    const int spare = rect.Width() - sum;
    const int gap = spare / (n - 1);
    const int lastGap = spare % (n - 1) + gap;
    if (gap > canvas.TextWidth(QStringLiteral("WW"))) {
        DrawPlain(canvas, text, rect);   // too loose to justify
        return;
    }
    int x = rect.Left;
    for (int i = 0; i < n; ++i) {
        canvas.TextOut(x, rect.Top, words[size_t(i)]);
        x += widths[size_t(i)] + (i == n - 2 ? lastGap : gap);
    }
}
