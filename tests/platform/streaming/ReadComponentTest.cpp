// Reading component text as new components into an existing form, as a
// paste does: renamed on demand, classes checked by a filter before anything
// is created, a failing block leaves nothing behind.

#include "platform/classes/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/ComponentTextParser.h"
#include "tests/platform/streaming/StreamProbe.h"

#include <gtest/gtest.h>

using namespace lm::ctext;

namespace {

const char* const kTwoBlocks = R"(object Panel1: TProbePanel
  Left = 10
  object Probe1: TStreamProbe
    Caption = 'inside'
  end
end
object Probe2: TStreamProbe
  Caption = 'second'
end
)";

QString UniqueIn(TComponent* root, const QString& name)
{
    QString unique = name;
    for (int i = 1; root->FindComponent(unique); ++i)
        unique = name + QString::number(i);
    return unique;
}

} // namespace

TEST(ReadComponent, NewComponentsTakeFreeNamesAndTheirParent)
{
    RegisterStreamProbes();
    TForm form(nullptr);
    auto* existing = new TProbePanel(&form);
    existing->SetName(QStringLiteral("Panel1"));
    existing->SetParent(&form);

    const std::vector<ObjectNode> blocks = ParseComponentTexts(QString::fromLatin1(kTwoBlocks));
    ASSERT_EQ(blocks.size(), 2u);
    TComponentTextReader reader;
    reader.OnSetName = [&form](TComponent*, QString& name) { name = UniqueIn(&form, name); };
    TComponent* panel = reader.ReadComponent(&form, &form, blocks[0]);
    TComponent* probe = reader.ReadComponent(&form, existing, blocks[1]);

    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Name(), QStringLiteral("Panel11"));
    EXPECT_NE(panel, existing);
    EXPECT_EQ(ObjectCast<TControl>(panel)->Left(), 10);
    EXPECT_EQ(ObjectCast<TControl>(panel)->Parent(), &form);
    // The block's child comes along, owned by the form.
    EXPECT_TRUE(form.FindComponent(QStringLiteral("Probe1")));
    EXPECT_EQ(probe->Name(), QStringLiteral("Probe2"));
    EXPECT_EQ(form.ComponentCount(), 4);
}

TEST(ReadComponent, FilterRefusesBeforeAnythingIsCreated)
{
    RegisterStreamProbes();
    TForm form(nullptr);
    TComponentTextReader reader;
    reader.SetClassFilter([](const ClassInfo& c) { return !c.InheritsFrom(TStreamProbe::StaticClassInfo()); });
    const std::vector<ObjectNode> blocks = ParseComponentTexts(QString::fromLatin1(kTwoBlocks));

    // The check walks the children: the panel passes, its probe does not.
    try {
        reader.CheckClasses(blocks[0]);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error reading Probe1 at line 3: Class TStreamProbe cannot be inserted here"));
    }
    const ObjectNode unknown = ParseComponentText(QStringLiteral("object X: TNoSuchClass\nend"));
    EXPECT_THROW(reader.CheckClasses(unknown), EClassNotFound);
    EXPECT_EQ(form.ComponentCount(), 0);

    // Reading anyway fails as well and frees the half-read panel.
    EXPECT_THROW(reader.ReadComponent(&form, &form, blocks[0]), EReadError);
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.ControlCount(), 0);
}

TEST(ReadComponent, SeveralRootsAndTheirErrors)
{
    EXPECT_TRUE(ParseComponentTexts(QStringLiteral("  \r\n")).empty());
    EXPECT_EQ(ParseComponentTexts(QString::fromLatin1(kTwoBlocks)).size(), 2u);
    EXPECT_THROW(ParseComponentTexts(QStringLiteral("object A: TForm\nend\ngarbage")), EParserError);
    EXPECT_THROW(ParseComponentTexts(QStringLiteral("object A: TForm\n  Left = 1\n")), EParserError);
}
