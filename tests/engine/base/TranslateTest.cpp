#include "engine/base/Translate.h"

#include "platform/classes/Controls.h"
#include "platform/core/Exceptions.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

class UpperEngine : public ITranslateEngine
{
public:
    std::vector<uint32_t> crcs;
    QString Translate(uint32_t crc, const QString& text) override
    {
        crcs.push_back(crc);
        return text.toUpper();
    }
};

class ListRecorder : public ITranslateRecorder
{
public:
    std::vector<std::pair<QString, uint32_t>> records;
    void Record(const QString& translated, uint32_t crc) override { records.emplace_back(translated, crc); }
};

class TranslateTest : public testing::Test
{
protected:
    void TearDown() override
    {
        SetTranslator(nullptr);
        ClearTranslateProcs();
    }
};

TEST_F(TranslateTest, CrcOfTheCodePageBytes)
{
    EXPECT_EQ(TextCrc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(TextCrc32(QString::fromUtf8("Šla")), 0xE01E3221u);   // byte 0x8A, not UTF-8
}

TEST_F(TranslateTest, LeadingGreaterThanRules)
{
    EXPECT_EQ(Translate(">Keep"), ">Keep");   // no translator: unchanged
    EXPECT_EQ(Translate("Text"), "Text");

    auto translator = std::make_shared<TTranslator>();
    SetTranslator(translator);
    EXPECT_EQ(Translate(">Keep"), "Keep");   // mode off
    EXPECT_EQ(Translate("Text"), "Text");
    EXPECT_EQ(Translate(""), "");

    translator->SetMode(tmOn);
    try {
        Translate("Text");
        FAIL() << "expected the missing-engine error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Translate engine not assigned");
    }
    EXPECT_EQ(Translate(">Keep"), "Keep");   // never reaches the engine

    auto engine = std::make_shared<UpperEngine>();
    auto recorder = std::make_shared<ListRecorder>();
    translator->SetEngine(engine);
    translator->SetRecorder(recorder);
    EXPECT_EQ(Translate("123456789x"), "123456789X");
    EXPECT_EQ(Translate(">no"), "no");
    ASSERT_EQ(engine->crcs.size(), 1u);
    EXPECT_EQ(engine->crcs[0], TextCrc32("123456789x"));
    ASSERT_EQ(recorder->records.size(), 1u);
    EXPECT_EQ(recorder->records[0].first, "123456789X");
    EXPECT_EQ(recorder->records[0].second, engine->crcs[0]);
}

TEST_F(TranslateTest, FormsAndControlsUseTheFirstMatchingProcedureOnlyInModeOn)
{
    QStringList calls;
    RegisterTranslateProc(TWinControl::StaticClassInfo(),
                          [&](TTranslator&, TComponent& c) { calls << "win:" + c.Name(); });
    RegisterTranslateProc(TControl::StaticClassInfo(),
                          [&](TTranslator&, TComponent& c) { calls << "control:" + c.Name(); });

    TForm form(nullptr);
    form.SetName("Form1");
    auto* panel = new TWinControl(&form);
    panel->SetName("Panel1");
    panel->SetParent(&form);
    auto* label = new TControl(&form);
    label->SetName("Label1");
    label->SetParent(panel);
    auto* plain = new TComponent(&form);
    plain->SetName("Plain");

    TranslateForm(&form);
    EXPECT_TRUE(calls.isEmpty());   // no translator

    auto translator = std::make_shared<TTranslator>();
    SetTranslator(translator);
    TranslateForm(&form);
    EXPECT_TRUE(calls.isEmpty());   // mode off

    translator->SetMode(tmOn);
    TranslateForm(&form);
    EXPECT_EQ(calls, QStringList({"win:Form1", "win:Panel1", "control:Label1"}));
    calls.clear();
    TranslateControls(&form);
    EXPECT_EQ(calls, QStringList({"win:Form1", "win:Panel1", "control:Label1"}));
    calls.clear();
    TranslateComponent(plain);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(TranslateTest, QObjectTreesFollowTheSameRule)
{
    QStringList calls;
    RegisterTranslateProc(QObject::staticMetaObject,
                          [&](TTranslator&, QObject& o) { calls << o.objectName(); });
    QObject root;
    root.setObjectName("root");
    auto* a = new QObject(&root);
    a->setObjectName("a");
    auto* a1 = new QObject(a);
    a1->setObjectName("a1");
    auto* b = new QObject(&root);
    b->setObjectName("b");

    auto translator = std::make_shared<TTranslator>();
    translator->SetMode(tmOn);
    SetTranslator(translator);
    TranslateForm(&root);
    EXPECT_EQ(calls, QStringList({"root", "a", "a1", "b"}));
}

} // namespace
