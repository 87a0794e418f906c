#pragma once
// The row colour scheme of data grids: for each named scheme the background
// of rows, the colours of the selected row and cell and of the quick-filter
// row, each with its font colour, and the font. clDefault leaves a colour to
// the grid. DefaultRowColor is the scheme grids use unless given another.

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/graphics/Graphics.h"

#include <memory>

class TvxRowColor : public TCollectionItem
{
    LM_CLASS(TvxRowColor)
public:
    explicit TvxRowColor(TCollection* collection = nullptr);
    ~TvxRowColor() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    TColor Background() const { return FBackground; }
    void SetBackground(TColor value) { FBackground = value; }
    TColor SelectedRow() const { return FSelectedRow; }
    void SetSelectedRow(TColor value) { FSelectedRow = value; }
    TColor SelectedRowFont() const { return FSelectedRowFont; }
    void SetSelectedRowFont(TColor value) { FSelectedRowFont = value; }
    TColor SelectedCell() const { return FSelectedCell; }
    void SetSelectedCell(TColor value) { FSelectedCell = value; }
    TColor SelectedCellFont() const { return FSelectedCellFont; }
    void SetSelectedCellFont(TColor value) { FSelectedCellFont = value; }
    TColor QuickFilter() const { return FQuickFilter; }
    void SetQuickFilter(TColor value) { FQuickFilter = value; }
    TColor QuickFilterFont() const { return FQuickFilterFont; }
    void SetQuickFilterFont(TColor value) { FQuickFilterFont = value; }
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* value) { FFont->Assign(value); }

    // The name, or the class name while it has none.
    QString DisplayName() const override;
    void Assign(const TPersistent* source) override;

private:
    QString FName;
    TColor FBackground = clDefault;
    TColor FSelectedRow = clDefault;
    TColor FSelectedRowFont = clDefault;
    TColor FSelectedCell = clDefault;
    TColor FSelectedCellFont = clDefault;
    TColor FQuickFilter = clDefault;
    TColor FQuickFilterFont = clDefault;
    std::unique_ptr<TFont> FFont;
};

class TvxRowColors : public TCollection
{
    LM_CLASS(TvxRowColors)
public:
    explicit TvxRowColors(TPersistent* owner = nullptr);
    TvxRowColor* Items(int index) const { return static_cast<TvxRowColor*>(TCollection::Items(index)); }
    TvxRowColor* Add() { return static_cast<TvxRowColor*>(TCollection::Add()); }
};

class TvxColors : public TComponent
{
    LM_CLASS(TvxColors)
public:
    explicit TvxColors(TComponent* owner = nullptr);
    ~TvxColors() override;

    TvxRowColors* RowColors() const { return FRowColors.get(); }
    void SetRowColors(const TvxRowColors* value) { FRowColors->Assign(value); }

private:
    std::unique_ptr<TvxRowColors> FRowColors;
};

// The process's default scheme: background clInfoBk, selected row clAqua on
// clBlack, selected cell clNavy on clWhite, quick filter clPurple on clWhite.
TvxRowColor& DefaultRowColor();
