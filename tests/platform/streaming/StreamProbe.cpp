#include "tests/platform/streaming/StreamProbe.h"

const EnumInfo& ProbeMoodInfo()
{
    static const EnumInfo info(QStringLiteral("TProbeMood"),
                               {QStringLiteral("pmCalm"), QStringLiteral("pmBusy"), QStringLiteral("pmAngry")});
    return info;
}

const ClassInfo& TProbeItem::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TProbeItem, TCollectionItem>(QStringLiteral("TProbeItem"))
                                      .String(QStringLiteral("Title"), &TProbeItem::Title, &TProbeItem::SetTitle)
                                      .Integer(QStringLiteral("Weight"), &TProbeItem::Weight, &TProbeItem::SetWeight, 0)
                                      .Object(QStringLiteral("Link"), &TProbeItem::Link, &TProbeItem::SetLink,
                                              TComponent::StaticClassInfo())
                                      .Build();
    return info;
}

const ClassInfo& TStreamProbe::StaticClassInfo()
{
    using P = TStreamProbe;
    static const ClassInfo info =
        ClassBuilder<P, TComponent>(QStringLiteral("TStreamProbe"))
            .Integer(QStringLiteral("Count"), &P::Count, &P::SetCount, 0)
            .Integer(QStringLiteral("Color"), &P::Color, &P::SetColor, clBtnFace)
            .Type(QStringLiteral("TColor"))
            .Int64(QStringLiteral("Big"), &P::Big, &P::SetBig)
            .Boolean(QStringLiteral("Active"), &P::Active, &P::SetActive)
            .Boolean(QStringLiteral("Shown"), &P::Shown, &P::SetShown, true)
            .Enumeration(QStringLiteral("Mood"), &P::Mood, &P::SetMood, ProbeMoodInfo(), pmCalm)
            .SetOf(QStringLiteral("Styles"), &P::Styles, &P::SetStyles, FontStyleInfo(), QStringLiteral("TFontStyles"))
            .Float(QStringLiteral("Ratio"), &P::Ratio, &P::SetRatio)
            .Float(QStringLiteral("Scale"), &P::Scale, &P::SetScale, TFloatType::Single)
            .Float(QStringLiteral("Price"), &P::Price, &P::SetPrice, TFloatType::Currency)
            .Float(QStringLiteral("Stamp"), &P::Stamp, &P::SetStamp, TFloatType::Double, QStringLiteral("TDateTime"))
            .String(QStringLiteral("Caption"), &P::Caption, &P::SetCaption)
            .String(QStringLiteral("Notes"), &P::Notes, &P::SetNotes)
            .WideString(QStringLiteral("Wide"), &P::Wide, &P::SetWide)
            .Char(QStringLiteral("Letter"), &P::Letter, &P::SetLetter)
            .DefaultValue(0)
            .VariantProp(QStringLiteral("Value"), &P::Value, &P::SetValue)
            .Object(QStringLiteral("Lines"), &P::Lines, &P::SetLines, TStrings::StaticClassInfo())
            .Object(QStringLiteral("Items"), &P::Items, &P::SetItems, TCollection::StaticClassInfo())
            .Object(QStringLiteral("Font"), &P::Font, &P::SetFont, TFont::StaticClassInfo())
            .Object(QStringLiteral("Buddy"), &P::Buddy, &P::SetBuddy, TComponent::StaticClassInfo())
            .Event(QStringLiteral("OnChange"), &P::OnChange, &P::SetOnChange)
            .Object(QStringLiteral("Picture"), &P::Picture, &P::SetPicture, TPicture::StaticClassInfo())
            .Build();
    return info;
}

TStreamProbe::TStreamProbe(TComponent* owner)
    : TComponent(owner), FLines(new TStringList), FItems(new TCollection(TProbeItem::StaticClassInfo(), this)),
      FFont(new TFont), FPicture(new TPicture)
{
}

TStreamProbe::~TStreamProbe()
{
    delete FLines;
    delete FItems;
    delete FFont;
    delete FPicture;
}

void TStreamProbe::SetBuddy(TComponent* v)
{
    if (FBuddy)
        FBuddy->RemoveFreeNotification(this);
    FBuddy = v;
    if (v)
        v->FreeNotification(this);
}

void TStreamProbe::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FBuddy)
        FBuddy = nullptr;
}

void TStreamProbe::Loaded()
{
    TComponent::Loaded();
    ++LoadedCalls;
    BuddyAtLoaded = FBuddy;
}

const ClassInfo& TProbePanel::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TProbePanel, TWinControl>(QStringLiteral("TProbePanel"))
                                      .String(QStringLiteral("Caption"), &TProbePanel::Caption, &TProbePanel::SetCaption)
                                      .Build();
    return info;
}

void RegisterStreamProbes()
{
    static const bool done = [] {
        RegisterControlTypes();
        RegisterEnumType(ProbeMoodInfo());
        RegisterClass(TStreamProbe::StaticClassInfo());
        RegisterClass(TProbePanel::StaticClassInfo());
        return true;
    }();
    (void)done;
}
