#pragma once
// Page geometry of a report: paper size and orientation with the margins, all
// in tenths of a millimetre (254 per inch), and the table of named papers.

#include "platform/classes/Object.h"

#include <QString>

#include <functional>
#include <memory>

using TNotifyEvent = std::function<void(TObject*)>;

enum TPaperSize { psA4, psA5, psA3, psFanfold210x12in, psLetter, psLegal, psCustom };
enum TPaperOrientation { poPortrait, poLandscape };

struct TPaperSizeInfo
{
    int Width;    // 0.1 mm
    int Height;
};

// Width and height of a named paper (psCustom: 1000 x 1000).
const TPaperSizeInfo& PaperSizes(TPaperSize size);
// Display name of a paper ("A4", "Letter 8.5 x 11 in"...).
QString PaperNames(TPaperSize size);

const EnumInfo& PaperSizeInfo();
const EnumInfo& PaperOrientationInfo();

class TvxMargins : public TPersistent
{
    LM_CLASS(TvxMargins)
public:
    TvxMargins() = default;

    int Left() const { return FLeft; }
    void SetLeft(int v) { SetValue(FLeft, v); }
    int Top() const { return FTop; }
    void SetTop(int v) { SetValue(FTop, v); }
    int Right() const { return FRight; }
    void SetRight(int v) { SetValue(FRight, v); }
    int Bottom() const { return FBottom; }
    void SetBottom(int v) { SetValue(FBottom, v); }
    int HeaderFromEdge() const { return FHeaderFromEdge; }
    void SetHeaderFromEdge(int v) { SetValue(FHeaderFromEdge, v); }
    int FooterFromEdge() const { return FFooterFromEdge; }
    void SetFooterFromEdge(int v) { SetValue(FFooterFromEdge, v); }

    TNotifyEvent OnChange;
    // Fires OnChange.
    virtual void Changed();
    // From other margins: the six values, without Changed.
    void Assign(const TPersistent* source) override;

private:
    int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0, FHeaderFromEdge = 0, FFooterFromEdge = 0;
    void SetValue(int& field, int v);
};

class TvxPageSettings : public TPersistent
{
    LM_CLASS(TvxPageSettings)
public:
    TvxPageSettings();
    ~TvxPageSettings() override;

    TPaperSize PageSize() const { return FPageSize; }
    // A named size also loads its width and height; psCustom keeps them.
    void SetPageSize(TPaperSize v);
    int PageWidth() const { return FPageWidth; }
    void SetPageWidth(int v);
    int PageHeight() const { return FPageHeight; }
    void SetPageHeight(int v);
    TPaperOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPaperOrientation v);
    TvxMargins* Margins() const { return FMargins.get(); }
    void SetMargins(const TvxMargins* v) { FMargins->Assign(v); }

    TNotifyEvent OnChange;
    virtual void Changed();
    // From other page settings: size, orientation and margins, without Changed.
    void Assign(const TPersistent* source) override;

    // Width and height of the page as it lies (landscape swaps them).
    int GetWidth() const { return FOrientation == poLandscape ? FPageHeight : FPageWidth; }
    int GetHeight() const { return FOrientation == poLandscape ? FPageWidth : FPageHeight; }
    int PrintableWidth() const { return GetWidth() - FMargins->Left() - FMargins->Right(); }
    int PrintableHeight() const { return GetHeight() - FMargins->Top() - FMargins->Bottom(); }

private:
    TPaperSize FPageSize = psA4;
    int FPageWidth = 2100;
    int FPageHeight = 2970;
    TPaperOrientation FOrientation = poPortrait;
    std::unique_ptr<TvxMargins> FMargins;
};
