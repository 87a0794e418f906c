#include "engine/pages/PageSettings.h"

const TPaperSizeInfo& PaperSizes(TPaperSize size)
{
    static const TPaperSizeInfo table[] = {
        {2100, 2970}, {1480, 2100}, {2970, 4200}, {2100, 3048}, {2159, 2794}, {2159, 3556}, {1000, 1000},
    };
    const int i = int(size);
    return table[i >= 0 && i <= int(psCustom) ? i : int(psCustom)];
}

QString PaperNames(TPaperSize size)
{
    switch (size) {
    case psA4: return QStringLiteral("A4");
    case psA5: return QStringLiteral("A5");
    case psA3: return QStringLiteral("A3");
    case psFanfold210x12in: return QStringLiteral("Fanfold 210 x 12\"");
    case psLetter: return QStringLiteral("Letter 8.5 x 11 in");
    case psLegal: return QStringLiteral("Legal 8.5 x 14 in");
    default: return QStringLiteral("Custom size");
    }
}

const EnumInfo& PaperSizeInfo()
{
    static const EnumInfo info(QStringLiteral("TPaperSize"),
                               {QStringLiteral("psA4"), QStringLiteral("psA5"), QStringLiteral("psA3"),
                                QStringLiteral("psFanfold210x12in"), QStringLiteral("psLetter"),
                                QStringLiteral("psLegal"), QStringLiteral("psCustom")});
    return info;
}

const EnumInfo& PaperOrientationInfo()
{
    static const EnumInfo info(QStringLiteral("TPaperOrientation"),
                               {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")});
    return info;
}

// ---- TvxMargins -------------------------------------------------------------------------

const ClassInfo& TvxMargins::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TvxMargins, TPersistent>(QStringLiteral("TvxMargins"))
                                      .Integer(QStringLiteral("Left"), &TvxMargins::Left, &TvxMargins::SetLeft, 0)
                                      .Integer(QStringLiteral("Top"), &TvxMargins::Top, &TvxMargins::SetTop, 0)
                                      .Integer(QStringLiteral("Right"), &TvxMargins::Right, &TvxMargins::SetRight, 0)
                                      .Integer(QStringLiteral("Bottom"), &TvxMargins::Bottom, &TvxMargins::SetBottom, 0)
                                      .Integer(QStringLiteral("HeaderFromEdge"), &TvxMargins::HeaderFromEdge,
                                               &TvxMargins::SetHeaderFromEdge, 0)
                                      .Integer(QStringLiteral("FooterFromEdge"), &TvxMargins::FooterFromEdge,
                                               &TvxMargins::SetFooterFromEdge, 0)
                                      .Build();
    return info;
}

void TvxMargins::SetValue(int& field, int v)
{
    if (StoreIfChanged(field, v))
        Changed();
}

void TvxMargins::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TvxMargins::Assign(const TPersistent* source)
{
    if (const auto* m = ObjectCast<TvxMargins>(source)) {
        FLeft = m->FLeft;
        FTop = m->FTop;
        FRight = m->FRight;
        FBottom = m->FBottom;
        FHeaderFromEdge = m->FHeaderFromEdge;
        FFooterFromEdge = m->FFooterFromEdge;
        return;
    }
    TPersistent::Assign(source);
}

// ---- TvxPageSettings ----------------------------------------------------------------------

const ClassInfo& TvxPageSettings::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxPageSettings, TPersistent>(QStringLiteral("TvxPageSettings"))
            .Enumeration(QStringLiteral("PageSize"), &TvxPageSettings::PageSize, &TvxPageSettings::SetPageSize,
                         PaperSizeInfo())
            .Integer(QStringLiteral("PageWidth"), &TvxPageSettings::PageWidth, &TvxPageSettings::SetPageWidth)
            .StoredIf([](const TvxPageSettings& s) { return s.PageSize() == psCustom; })
            .Integer(QStringLiteral("PageHeight"), &TvxPageSettings::PageHeight, &TvxPageSettings::SetPageHeight)
            .StoredIf([](const TvxPageSettings& s) { return s.PageSize() == psCustom; })
            .Enumeration(QStringLiteral("Orientation"), &TvxPageSettings::Orientation,
                         &TvxPageSettings::SetOrientation, PaperOrientationInfo())
            .Object(QStringLiteral("Margins"), &TvxPageSettings::Margins, &TvxPageSettings::SetMargins,
                    TvxMargins::StaticClassInfo())
            .Build();
    return info;
}

TvxPageSettings::TvxPageSettings() : FMargins(std::make_unique<TvxMargins>())
{
    FMargins->OnChange = [this](TObject*) { Changed(); };
}

TvxPageSettings::~TvxPageSettings() = default;

void TvxPageSettings::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TvxPageSettings::SetPageSize(TPaperSize v)
{
    if (v < psA4 || v > psCustom || v == FPageSize)
        return;
    FPageSize = v;
    if (v != psCustom) {
        FPageWidth = PaperSizes(v).Width;
        FPageHeight = PaperSizes(v).Height;
    }
    Changed();
}

void TvxPageSettings::SetPageWidth(int v)
{
    if (StoreIfChanged(FPageWidth, v))
        Changed();
}

void TvxPageSettings::SetPageHeight(int v)
{
    if (StoreIfChanged(FPageHeight, v))
        Changed();
}

void TvxPageSettings::SetOrientation(TPaperOrientation v)
{
    if ((v == poPortrait || v == poLandscape) && StoreIfChanged(FOrientation, v))
        Changed();
}

void TvxPageSettings::Assign(const TPersistent* source)
{
    if (const auto* s = ObjectCast<TvxPageSettings>(source)) {
        FPageSize = s->FPageSize;
        FPageWidth = s->FPageWidth;
        FPageHeight = s->FPageHeight;
        FOrientation = s->FOrientation;
        FMargins->Assign(s->FMargins.get());
        return;
    }
    TPersistent::Assign(source);
}
