// Writing components as component text and reading them back.

#include "platform/streaming/ComponentText.h"
#include "platform/values/CodePage.h"
#include "tests/platform/streaming/StreamProbe.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ComponentStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStreamProbes();
        SetCurrentCodePage(1250);
    }
    void TearDown() override { SetCurrentCodePage(1250); }

    // A form with nested controls, a probe with every property kind set and
    // a probe left at its defaults.
    static std::unique_ptr<TForm> MakeForm()
    {
        auto form = std::make_unique<TForm>(nullptr);
        form->SetName(QStringLiteral("Form1"));
        form->SetCaption(QStringLiteral("Probe form"));
        form->SetBounds(10, 20, 300, 200);
        form->SetClientWidth(292);
        form->SetClientHeight(166);

        auto* panel1 = new TProbePanel(form.get());
        panel1->SetName(QStringLiteral("Panel1"));
        panel1->SetParent(form.get());
        panel1->SetBounds(0, 0, 100, 50);
        panel1->SetCaption(QStringLiteral("Outer"));
        auto* panel2 = new TProbePanel(form.get());
        panel2->SetName(QStringLiteral("Panel2"));
        panel2->SetParent(panel1);
        panel2->SetBounds(5, 5, 40, 20);

        auto* probe = new TStreamProbe(form.get());
        probe->SetName(QStringLiteral("Probe1"));
        probe->SetTag(5);
        probe->SetCount(42);
        probe->SetColor(clWhite);
        probe->SetBig(1234567890123LL);
        probe->SetShown(false);
        probe->SetMood(pmBusy);
        probe->SetStyles((1 << fsBold) | (1 << fsItalic));
        probe->SetRatio(0.1);
        probe->SetScale(1.5f);
        probe->SetPrice(Currency::fromDouble(12.5));
        probe->SetStamp(45000.5);
        probe->SetCaption(QStringLiteral("It's a \"test\"\ttab"));
        probe->SetNotes(QString(62, u'a') + u'\'' + QString(10, u'b'));
        probe->SetWide(QString::fromUtf8("Łódź 日本"));
        probe->SetLetter(u'x');
        probe->SetValue(Variant(7));
        probe->Lines()->SetStringList({QStringLiteral("first"), QStringLiteral("it's second"), QString()});
        auto* item1 = static_cast<TProbeItem*>(probe->Items()->Add());
        item1->SetTitle(QStringLiteral("First"));
        item1->SetWeight(3);
        auto* item2 = static_cast<TProbeItem*>(probe->Items()->Add());
        item2->SetTitle(QStringLiteral("Second"));
        item2->SetLink(panel1);
        probe->Font()->SetName(QStringLiteral("Arial"));
        probe->Font()->SetColor(clRed);
        probe->Font()->SetStyle(1 << fsUnderline);
        probe->SetBuddy(panel2);
        probe->SetOnChange(QStringLiteral("Probe1Change"));
        QByteArray bitmap("BM");
        for (int i = 0; i < 38; ++i)
            bitmap.append(char(i));
        probe->Picture()->SetGraphic(QStringLiteral("TBitmap"), bitmap);

        auto* plain = new TStreamProbe(form.get());
        plain->SetName(QStringLiteral("Probe2"));
        return form;
    }

    static const QString& ExpectedText()
    {
        static const QString text = Crlf(R"(object Form1: TForm
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  Caption = 'Probe form'
  ClientHeight = 166
  ClientWidth = 292
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TProbePanel
    Left = 0
    Top = 0
    Width = 100
    Height = 50
    Caption = 'Outer'
    object Panel2: TProbePanel
      Left = 5
      Top = 5
      Width = 40
      Height = 20
    end
  end
  object Probe1: TStreamProbe
    Tag = 5
    Count = 42
    Color = clWhite
    Big = 1234567890123
    Active = False
    Shown = False
    Mood = pmBusy
    Styles = [fsBold, fsItalic]
    Ratio = 0.100000000000000000
    Scale = 1.5s
    Price = 125000c
    Stamp = 45000.5d
    Caption = 'It'#39's a "test"'#9'tab'
    Notes = 
      'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'#39'b' +
      'bbbbbbbbb'
    Wide = 'Łódź '#26085#26412
    Letter = 'x'
    Value = 7
    Lines.Strings = (
      'first'
      'it'#39's second'
      '')
    Items = <
      item
        Title = 'First'
        Weight = 3
      end
      item
        Title = 'Second'
        Link = Panel1
      end>
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clRed
    Font.Height = -11
    Font.Name = 'Arial'
    Font.Style = [fsUnderline]
    Buddy = Panel2
    OnChange = Probe1Change
    Picture.Data = {
      07544269746D617028000000424D000102030405060708090A0B0C0D0E0F1011
      12131415161718191A1B1C1D1E1F202122232425}
  end
  object Probe2: TStreamProbe
    Active = False
    Styles = []
    Items = <>
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
  end
end
)");
        return text;
    }
};

TEST_F(ComponentStreamTest, WritesEveryPropertyKindAsThePlatformDoes)
{
    auto form = MakeForm();
    EXPECT_EQ(ComponentToText(form.get()), ExpectedText());

    TStringList lines;
    ASSERT_TRUE(SaveComponentToStrings(form.get(), lines));
    EXPECT_EQ(lines.Count(), ExpectedText().count(QLatin1String("\r\n")));
    EXPECT_EQ(lines[0], QStringLiteral("object Form1: TForm"));
    EXPECT_EQ(lines[lines.Count() - 1], QStringLiteral("end"));
}

TEST_F(ComponentStreamTest, WritesPartOfAFormWithTheFormAsLookupRoot)
{
    auto form = MakeForm();
    TComponent* panel1 = form->FindComponent(QStringLiteral("Panel1"));
    EXPECT_EQ(ComponentToText(panel1, form.get()), Crlf(R"(object Panel1: TProbePanel
  Left = 0
  Top = 0
  Width = 100
  Height = 50
  Caption = 'Outer'
  object Panel2: TProbePanel
    Left = 5
    Top = 5
    Width = 40
    Height = 20
  end
end
)"));
    // On its own, the panel owns no children to write.
    EXPECT_FALSE(ComponentToText(panel1).contains(QLatin1String("Panel2")));
}

TEST_F(ComponentStreamTest, ReadsBackToAnEqualComponentAndWritesTheSameBytes)
{
    TStringList lines;
    lines.SetText(ExpectedText());
    TForm form(nullptr);
    ASSERT_TRUE(LoadComponentFromStrings(&form, lines));

    EXPECT_EQ(form.Name(), QStringLiteral("Form1"));
    EXPECT_EQ(form.Caption(), QStringLiteral("Probe form"));
    EXPECT_EQ(form.BoundsRect(), QRect(10, 20, 300, 200));
    ASSERT_EQ(form.ControlCount(), 1);
    auto* panel1 = ObjectCast<TProbePanel>(form.FindComponent(QStringLiteral("Panel1")));
    auto* panel2 = ObjectCast<TProbePanel>(form.FindComponent(QStringLiteral("Panel2")));
    ASSERT_TRUE(panel1 && panel2);
    EXPECT_EQ(panel1->Parent(), &form);
    EXPECT_EQ(panel2->Parent(), panel1);
    EXPECT_EQ(panel2->Owner(), &form);
    EXPECT_EQ(panel1->Caption(), QStringLiteral("Outer"));

    auto* probe = ObjectCast<TStreamProbe>(form.FindComponent(QStringLiteral("Probe1")));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->Tag(), 5);
    EXPECT_EQ(probe->Count(), 42);
    EXPECT_EQ(probe->Color(), clWhite);
    EXPECT_EQ(probe->Big(), 1234567890123LL);
    EXPECT_FALSE(probe->Active());
    EXPECT_FALSE(probe->Shown());
    EXPECT_EQ(probe->Mood(), pmBusy);
    EXPECT_EQ(probe->Styles(), (1 << fsBold) | (1 << fsItalic));
    EXPECT_EQ(probe->Ratio(), 0.1);
    EXPECT_EQ(probe->Scale(), 1.5f);
    EXPECT_EQ(probe->Price().scaled, 125000);
    EXPECT_EQ(probe->Stamp(), 45000.5);
    EXPECT_EQ(probe->Caption(), QStringLiteral("It's a \"test\"\ttab"));
    EXPECT_EQ(probe->Notes(), QString(62, u'a') + u'\'' + QString(10, u'b'));
    EXPECT_EQ(probe->Wide(), QString::fromUtf8("Łódź 日本"));
    EXPECT_EQ(probe->Letter(), QChar(u'x'));
    EXPECT_EQ(probe->Value(), Variant(7));
    EXPECT_EQ(probe->Lines()->ToStringList(),
              QStringList({QStringLiteral("first"), QStringLiteral("it's second"), QString()}));
    ASSERT_EQ(probe->Items()->Count(), 2);
    auto* item2 = static_cast<TProbeItem*>(probe->Items()->Items(1));
    EXPECT_EQ(static_cast<TProbeItem*>(probe->Items()->Items(0))->Weight(), 3);
    EXPECT_EQ(item2->Title(), QStringLiteral("Second"));
    EXPECT_EQ(item2->Link(), panel1);
    EXPECT_EQ(probe->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(probe->Font()->Color(), clRed);
    EXPECT_EQ(probe->Buddy(), panel2);
    EXPECT_EQ(probe->OnChange(), QStringLiteral("Probe1Change"));
    EXPECT_EQ(probe->Picture()->GraphicClassName(), QStringLiteral("TBitmap"));
    EXPECT_EQ(probe->Picture()->GraphicData().size(), 40);

    EXPECT_EQ(ComponentToText(&form), ExpectedText());
}

TEST_F(ComponentStreamTest, ReadingHappensInTheLoadingStateAndEndsWithLoaded)
{
    TForm form(nullptr);
    ReadComponentFromText(&form, ExpectedText());
    auto* probe = ObjectCast<TStreamProbe>(form.FindComponent(QStringLiteral("Probe1")));
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->FCountSetWhileLoading);
    EXPECT_EQ(probe->LoadedCalls, 1);
    // References are resolved before Loaded runs.
    EXPECT_EQ(probe->BuddyAtLoaded, form.FindComponent(QStringLiteral("Panel2")));
    EXPECT_FALSE(probe->HasState(csLoading));
    EXPECT_FALSE(probe->HasState(csReading));
    EXPECT_FALSE(form.HasState(csLoading));
}

TEST_F(ComponentStreamTest, ReadsIntoAnExistingFormReusingComponentsByName)
{
    TForm form(nullptr);
    auto* existing = new TStreamProbe(&form);
    existing->SetName(QStringLiteral("Probe1"));
    existing->SetCount(1);
    existing->SetCaption(QStringLiteral("kept when the text does not say"));

    ReadComponentFromText(&form, Crlf("object Form1: TForm\n"
                                      "  object Probe1: TStreamProbe\n"
                                      "    Count = 9\n"
                                      "  end\n"
                                      "  object Probe2: TStreamProbe\n"
                                      "    Buddy = Probe1\n"
                                      "  end\n"
                                      "end\n"));
    EXPECT_EQ(form.FindComponent(QStringLiteral("Probe1")), existing);
    EXPECT_EQ(existing->Count(), 9);
    EXPECT_EQ(existing->Caption(), QStringLiteral("kept when the text does not say"));
    EXPECT_EQ(existing->LoadedCalls, 1);
    EXPECT_EQ(form.ComponentCount(), 2);
    auto* probe2 = ObjectCast<TStreamProbe>(form.FindComponent(QStringLiteral("Probe2")));
    ASSERT_TRUE(probe2);
    EXPECT_EQ(probe2->Buddy(), existing);
}

TEST_F(ComponentStreamTest, RootClassMustMatchForTheStrictLoad)
{
    TForm form(nullptr);
    // The text's class may be an ancestor of the root's class...
    EXPECT_NO_THROW(ReadComponentFromText(&form, Crlf("object Form1: TCustomForm\n  Caption = 'ok'\nend\n")));
    EXPECT_EQ(form.Caption(), QStringLiteral("ok"));
    // ...but not another class.
    try {
        ReadComponentFromText(&form, Crlf("object Probe9: TStreamProbe\n  Count = 1\nend\n"));
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error reading Probe9 at line 1: Cannot read a TStreamProbe into a TForm"));
    }
    EXPECT_EQ(form.Name(), QStringLiteral("Form1"));
}

TEST_F(ComponentStreamTest, ReferencesToOtherRootsAndTheRootItself)
{
    // Two roots owned by one component: a reference into the other root is
    // written as Owner.Name and resolved through the shared owner.
    TComponent holder(nullptr);
    auto* formA = new TForm(&holder);
    formA->SetName(QStringLiteral("FormA"));
    auto* target = new TStreamProbe(formA);
    target->SetName(QStringLiteral("Target"));
    auto* formB = new TForm(&holder);
    formB->SetName(QStringLiteral("FormB"));
    auto* probe = new TStreamProbe(formB);
    probe->SetName(QStringLiteral("Probe1"));
    probe->SetBuddy(target);
    auto* self = new TStreamProbe(formB);
    self->SetName(QStringLiteral("Probe2"));
    self->SetBuddy(formB);

    const QString text = ComponentToText(formB);
    EXPECT_TRUE(text.contains(QLatin1String("    Buddy = FormA.Target\r\n")));
    EXPECT_TRUE(text.contains(QLatin1String("    Buddy = Owner\r\n")));

    auto* formC = new TForm(&holder);
    ReadComponentFromText(formC, text);
    EXPECT_EQ(formC->Name(), QStringLiteral("FormB_1"));   // the owner already holds a FormB
    auto* read1 = ObjectCast<TStreamProbe>(formC->FindComponent(QStringLiteral("Probe1")));
    auto* read2 = ObjectCast<TStreamProbe>(formC->FindComponent(QStringLiteral("Probe2")));
    ASSERT_TRUE(read1 && read2);
    EXPECT_EQ(read1->Buddy(), target);
    EXPECT_EQ(read2->Buddy(), formC);
}

TEST_F(ComponentStreamTest, CharactersOutsideTheCodePageAreWrittenAsCodes)
{
    TStreamProbe probe(nullptr);
    probe.SetName(QStringLiteral("P"));
    probe.SetCaption(QString::fromUtf8("ŁÀ€"));   // Ł only in 1250, À only in 1252, € in both
    const auto captionLine = [&] {
        const QString text = ComponentToText(&probe);
        const qsizetype at = text.indexOf(QLatin1String("Caption = "));
        return text.mid(at, text.indexOf(u'\r', at) - at);
    };
    SetCurrentCodePage(1250);
    EXPECT_EQ(captionLine(), QString::fromUtf8("Caption = 'Ł'#192'€'"));
    SetCurrentCodePage(1252);
    EXPECT_EQ(captionLine(), QString::fromUtf8("Caption = #321'À€'"));

    // Stored as bytes of the code page, the text loses nothing.
    const QString text = ComponentToText(&probe);
    const QByteArray bytes = ComponentTextToBytes(text);
    TStreamProbe back(nullptr);
    ReadComponentFromText(&back, ComponentTextFromBytes(bytes));
    EXPECT_EQ(back.Caption(), QString::fromUtf8("ŁÀ€"));
}

} // namespace

// Texts written on the platform: floats with 16 digits of their extended
// value (some of which a double cannot give back) and pictures stored by
// other writers (PNG and GIF data without a length, a PNG with one) come
// back byte for byte.
TEST_F(ComponentStreamTest, FloatsAndPicturesWrittenElsewhereComeBackByteForByte)
{
    const QString text = Crlf(R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 120
  Height = 80
  ClientHeight = 80
  ClientWidth = 120
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Png: TStreamProbe
    Active = False
    Styles = []
    Ratio = 9.111221803497634000
    Value = 0.972232757047241600
    Items = <>
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    Picture.Data = {
      0A54504E474F626A65637489504E470D0A1A0A0000000D494844520000000100
      0000010802000000907753DE0000000C49444154789C63F8CFC0000003010100
      C9FE92EF0000000049454E44AE426082}
  end
  object Gif: TStreamProbe
    Active = False
    Styles = []
    Ratio = 43002.812495196760000000
    Items = <>
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    Picture.Data = {
      0954474946496D6167654749463839610100010080000000000000FFFFFF21F9
      0401000000002C00000000010001000002024401003B}
  end
  object SizedPng: TStreamProbe
    Active = False
    Styles = []
    Ratio = 0.333333333333333300
    Items = <>
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    Picture.Data = {
      0954506E67496D6167654500000089504E470D0A1A0A0000000D494844520000
      0001000000010802000000907753DE0000000C49444154789C63F8CFC0000003
      010100C9FE92EF0000000049454E44AE426082}
  end
end
)");
    TForm form(nullptr);
    QStringList errors;
    ReadRootFromText(&form, text, [&](const QString& m) { errors << m; });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    auto* png = ObjectCast<TStreamProbe>(form.FindComponent(QStringLiteral("Png")));
    auto* gif = ObjectCast<TStreamProbe>(form.FindComponent(QStringLiteral("Gif")));
    auto* sized = ObjectCast<TStreamProbe>(form.FindComponent(QStringLiteral("SizedPng")));
    ASSERT_TRUE(png && gif && sized);
    EXPECT_EQ(png->Picture()->GraphicClassName(), "TPNGObject");
    EXPECT_EQ(png->Picture()->GraphicData().size(), 69);
    EXPECT_EQ(png->Picture()->Width(), 1);
    EXPECT_EQ(gif->Picture()->GraphicClassName(), "TGIFImage");
    EXPECT_TRUE(gif->Picture()->GraphicData().startsWith("GIF89a"));
    EXPECT_EQ(sized->Picture()->GraphicData(), png->Picture()->GraphicData());
    EXPECT_EQ(png->Ratio(), 9.111221803497634);
    EXPECT_EQ(png->Value(), Variant(0.9722327570472416));

    EXPECT_EQ(ComponentToText(&form), text);
    // Through the binary form as well.
    QByteArray binary, back;
    TextToResource(ComponentTextToBytes(text), binary);
    ResourceToText(binary, back);
    EXPECT_EQ(ComponentTextFromBytes(back), text);

    // A value changed here is written from its own digits; a picture loaded
    // here keeps PNG and GIF bytes without a length, bitmaps with one.
    png->SetRatio(0.5);
    gif->Picture()->LoadFromBytes(png->Picture()->GraphicData());
    QByteArray bitmap("BM");
    bitmap.append(QByteArray(38, '\0'));
    sized->Picture()->LoadFromBytes(bitmap);
    const QString changed = ComponentToText(&form);
    EXPECT_TRUE(changed.contains(QLatin1String("Ratio = 0.500000000000000000"))) << changed.toStdString();
    EXPECT_TRUE(changed.contains(QLatin1String("0A54504E474F626A65637489504E47")));   // TPNGObject, no length
    EXPECT_TRUE(changed.contains(QLatin1String("07544269746D617028000000424D")));     // TBitmap, length 40
}
