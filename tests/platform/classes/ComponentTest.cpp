/*
 * Checks class metadata and components. ClassBuilder property lists for TProbe and TDerivedProbe
 * are tested for inheritance order, redeclared defaults and name lookup without case. Further
 * tests cover enum and integer-constant names, the class registry and creation with an owner.
 * Component tests cover ownership, free notifications that clear dangling references,
 * sibling-unique names, suppressed insert notices while loading, and control parenting with its
 * tab order.
 */
#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/Controls.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

enum TSample { smOne, smTwo, smThree };

// The names are listed in enum order, so smOne is 0 and smThree is 2.
const EnumInfo& sampleInfo()
{
    static const EnumInfo info(QStringLiteral("TSample"), {QStringLiteral("smOne"), QStringLiteral("smTwo"),
                                                           QStringLiteral("smThree")});
    return info;
}

class TProbe : public TComponent
{
    LM_CLASS(TProbe)
public:
    explicit TProbe(TComponent* owner) : TComponent(owner) {}
    int Count() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    TSample Kind() const { return FKind; }
    void SetKind(TSample v) { FKind = v; }
    TComponent* Buddy() const { return FBuddy; }
    // FreeNotification makes c notify this probe when c goes. The Notification override below then
    // clears the reference.
    void SetBuddy(TComponent* c)
    {
        FBuddy = c;
        if (c)
            c->FreeNotification(this);
    }
    // The base handler runs first, and only the removal of the current buddy clears it.
    void Notification(TComponent* c, TOperation op) override
    {
        TComponent::Notification(c, op);
        if (op == opRemove && c == FBuddy)
            FBuddy = nullptr;
    }

private:
    int FCount = 0;
    // smTwo matches the default given to Kind in the class info below.
    TSample FKind = smTwo;
    TComponent* FBuddy = nullptr;
};

class TDerivedProbe : public TProbe
{
    LM_CLASS(TDerivedProbe)
public:
    using TProbe::TProbe;
    QString Note() const { return FNote; }
    void SetNote(const QString& v) { FNote = v; }

private:
    QString FNote;
};

const ClassInfo& TProbe::StaticClassInfo()
{
    // Count defaults to 0, Kind takes its names from sampleInfo with default smTwo, and Buddy
    // holds any TComponent.
    static const ClassInfo info = ClassBuilder<TProbe, TComponent>(QStringLiteral("TProbe"))
                                      .Integer(QStringLiteral("Count"), &TProbe::Count, &TProbe::SetCount, 0)
                                      .Enumeration(QStringLiteral("Kind"), &TProbe::Kind, &TProbe::SetKind,
                                                   sampleInfo(), smTwo)
                                      .Object(QStringLiteral("Buddy"), &TProbe::Buddy, &TProbe::SetBuddy,
                                              TComponent::StaticClassInfo())
                                      .Build();
    return info;
}

const ClassInfo& TDerivedProbe::StaticClassInfo()
{
    // Count is declared again here with default 5. The test below shows it keeps the position it
    // inherited.
    static const ClassInfo info = ClassBuilder<TDerivedProbe, TProbe>(QStringLiteral("TDerivedProbe"))
                                      .String(QStringLiteral("Note"), &TDerivedProbe::Note, &TDerivedProbe::SetNote)
                                      .Integer(QStringLiteral("Count"), &TDerivedProbe::Count,
                                               &TDerivedProbe::SetCount, 5)
                                      .Build();
    return info;
}

// Counts what it hears.
class TListener : public TComponent
{
public:
    using TComponent::TComponent;
    int Inserts = 0;
    int Removes = 0;
    // Every operation other than opInsert counts as a removal.
    void Notification(TComponent* c, TOperation op) override
    {
        TComponent::Notification(c, op);
        (op == opInsert ? Inserts : Removes) += 1;
    }
};

// An owner that lets two of its components share a name (as a tolerant
// reader may).
class TLenientOwner : public TComponent
{
public:
    using TComponent::TComponent;

protected:
    // The empty override accepts every rename, which lets two children share a name.
    void ValidateRename(TComponent*, const QString&, const QString&) override {}
};

} // namespace

TEST(ClassInfoTest, PropertiesInheritedFirstAndRedeclarationKeepsPosition)
{
    const auto& props = TDerivedProbe::StaticClassInfo().Properties();
    QStringList names;
    for (const PropInfo* p : props)
        names << p->Name;
    // TComponent's Name and Tag come first, then TProbe's properties, then Note. The redeclared
    // Count stays in third place.
    EXPECT_EQ(names, QStringList({"Name", "Tag", "Count", "Kind", "Buddy", "Note"}));
    // The derived class sees the redeclared default, and the base class keeps 0.
    EXPECT_EQ(TDerivedProbe::StaticClassInfo().FindProperty("count")->Default, 5);
    EXPECT_EQ(TProbe::StaticClassInfo().FindProperty("COUNT")->Default, 0);
    // Spelled as declared or not, a name finds the same property.
    for (const char* name : {"Count", "count", "COUNT", "cOUNT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TDerivedProbe::StaticClassInfo().FindProperty(name),
            TDerivedProbe::StaticClassInfo().FindProperty("Count"));
        EXPECT_EQ(TDerivedProbe::StaticClassInfo().FindProperty(name)->Default, 5);
    }
    EXPECT_EQ(TDerivedProbe::StaticClassInfo().FindProperty("Counts"), nullptr);
    EXPECT_EQ(TDerivedProbe::StaticClassInfo().FindProperty(""), nullptr);
}

// Identifiers of integer constants read without case; the first of two
// names that differ only in case wins; a type registered again under another
// spelling of its name replaces what it held.
TEST(ClassInfoTest, IntegerConstantsReadByNameWithoutCase)
{
    // psLight (1) and PSLIGHT (2) differ only in case.
    RegisterIntegerConsts(QStringLiteral("TProbeShade"),
        {{1, QStringLiteral("psLight")}, {2, QStringLiteral("PSLIGHT")}, {3, QStringLiteral("psDark")}});
    const struct
    {
        const char* Type;
        const char* Ident;
        std::optional<int64_t> Value;
    } cases[] = {
        {"TProbeShade", "psLight", 1},
        {"TProbeShade", "PSLIGHT", 1},
        {"TProbeShade", "pslight", 1},
        {"tprobeshade", "psDark", 3},
        {"TPROBESHADE", "PSDARK", 3},
        {"TProbeShade", "psNone", std::nullopt},
        {"TProbeShade", "", std::nullopt},
        {"TNoSuchType", "psDark", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.Type, c.Ident).toStdString());
        // Reading "PSLIGHT" gives 1, because the first of the two names wins for reading.
        EXPECT_EQ(IdentToInt(QString::fromLatin1(c.Type), QString::fromLatin1(c.Ident)), c.Value);
    }
    // From value to name, 2 still maps to the spelling it was registered with.
    EXPECT_EQ(IntToIdent(QStringLiteral("TProbeShade"), 2), QStringLiteral("PSLIGHT"));

    // The type is registered again in another spelling, so the old table, psLight included, is
    // gone.
    RegisterIntegerConsts(QStringLiteral("TPROBESHADE"), {{7, QStringLiteral("psDark")}});
    for (const char* type : {"TProbeShade", "TPROBESHADE", "tprobeshade"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(IdentToInt(QString::fromLatin1(type), QStringLiteral("psDark")), 7);
        EXPECT_EQ(IdentToInt(QString::fromLatin1(type), QStringLiteral("psLight")), std::nullopt);
    }
}

TEST(ClassInfoTest, GetAndSetThroughMetadata)
{
    TProbe probe(nullptr);
    const PropInfo* kind = probe.ClassType().FindProperty("Kind");
    ASSERT_NE(kind, nullptr);
    // Get returns a Variant holding the enum's integer.
    EXPECT_EQ(kind->Get(probe).toInt(), smTwo);
    kind->Set(probe, Variant(int(smThree)));
    EXPECT_EQ(probe.Kind(), smThree);
    EXPECT_EQ(kind->EnumType->NameOf(probe.Kind()), "smThree");
    // Enum names are also read without case.
    EXPECT_EQ(kind->EnumType->ValueOf("SMONE"), 0);
}

TEST(ClassInfoTest, RegistryFindsByNameAndReportsUnknown)
{
    RegisterClass(TProbe::StaticClassInfo());
    // After registration, the class is found by a name in any case.
    EXPECT_EQ(&FindClass("tprobe"), &TProbe::StaticClassInfo());
    // GetClass answers nullptr for an unknown class, while FindClass throws.
    EXPECT_EQ(GetClass("TNoSuch"), nullptr);
    try {
        FindClass("TNoSuch");
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TNoSuch not found");
    }
    TComponent owner(nullptr);
    // Create passes the owner through to the new component's constructor.
    TObject* made = TProbe::StaticClassInfo().Create(&owner);
    EXPECT_EQ(static_cast<TProbe*>(made)->Owner(), &owner);
}

TEST(ComponentTest, OwnerFreesChildrenAndNotificationsClearReferences)
{
    auto* owner = new TComponent(nullptr);
    auto* a = new TProbe(owner);
    auto* b = new TProbe(owner);
    a->SetName("A");
    b->SetName("B");
    TProbe outsider(nullptr);
    // outsider has no owner but still hears of b going, through FreeNotification.
    outsider.SetBuddy(b);
    a->SetBuddy(b);
    EXPECT_EQ(owner->FindComponent("a"), a);
    // Deleting b clears both references to it and removes it from its owner.
    delete b;
    EXPECT_EQ(a->Buddy(), nullptr);
    EXPECT_EQ(outsider.Buddy(), nullptr);
    EXPECT_EQ(owner->ComponentCount(), 1);
    outsider.SetBuddy(a);
    // The owner frees a, which tells outsider.
    delete owner;
    EXPECT_EQ(outsider.Buddy(), nullptr);
}

TEST(ComponentTest, NamesMustBeValidAndUniqueAmongSiblings)
{
    TComponent owner(nullptr);
    auto* a = new TProbe(&owner);
    auto* b = new TProbe(&owner);
    a->SetName("Label1");
    // The sibling's name clashes without regard to case, and "1abel" starts with a digit.
    EXPECT_THROW(b->SetName("LABEL1"), EComponentError);
    EXPECT_THROW(b->SetName("1abel"), EComponentError);
    a->SetName("label1");   // a case change of its own name is allowed
    EXPECT_EQ(a->Name(), "label1");
}

TEST(ControlsTest, ParentNestingAndChildrenForWriting)
{
    TForm form(nullptr);
    auto* panel = new TForm(&form);
    auto* inner = new TForm(&form);
    // plain is owned by the form but is not a control.
    auto* plain = new TComponent(&form);
    (void)plain;
    panel->SetParent(&form);
    inner->SetParent(panel);
    std::vector<TComponent*> top;
    // Children are listed for the root form: the parented panel and the unparented plain
    // component, but not inner, whose parent is panel.
    form.GetChildren([&](TComponent* c) { top.push_back(c); }, &form);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0], panel);
    EXPECT_EQ(top[1], plain);
    std::vector<TComponent*> nested;
    panel->GetChildren([&](TComponent* c) { nested.push_back(c); }, &form);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], inner);
    // Deleting a child takes it out of its parent's control list.
    delete inner;
    EXPECT_EQ(panel->ControlCount(), 0);
}

TEST(ComponentTest, ComponentsMadeWhileReadingDoNotHearOfEachOther)
{
    // Telling each new component of every other would make reading a page
    // of many objects quadratic; once read, insertions are heard again.
    TComponent owner(nullptr);
    owner.BeginLoading();
    std::vector<TListener*> made;
    for (int i = 0; i < 50; ++i)
        made.push_back(new TListener(&owner));
    // Inserts stays 0 for all 50 listeners through loading.
    owner.Loaded();
    for (TListener* l : made)
        EXPECT_EQ(l->Inserts, 0);
    // Once loading is over, every listener hears one insert.
    new TComponent(&owner);
    for (TListener* l : made)
        EXPECT_EQ(l->Inserts, 1);
}

TEST(ComponentTest, NamesAreFoundThroughRenamesRemovalsAndSharedNames)
{
    TLenientOwner owner(nullptr);
    auto* a = new TProbe(&owner);
    auto* b = new TProbe(&owner);
    a->SetName("First");
    b->SetName("Second");
    a->SetName("Renamed");
    EXPECT_EQ(owner.FindComponent("first"), nullptr);
    EXPECT_EQ(owner.FindComponent("RENAMED"), a);
    // Under the lenient owner the duplicate is accepted, and lookup keeps finding the first.
    b->SetName("Renamed");   // shared: the first keeps the name
    EXPECT_EQ(owner.FindComponent("renamed"), a);
    delete a;
    // Once a is gone, the name leads to b.
    EXPECT_EQ(owner.FindComponent("renamed"), b);
    TComponent elsewhere(nullptr);
    // Moving b to another owner removes it from the first owner's lookup.
    elsewhere.InsertComponent(b);
    EXPECT_EQ(owner.FindComponent("renamed"), nullptr);
    EXPECT_EQ(elsewhere.FindComponent("renamed"), b);
}

TEST(ComponentTest, ManyListenersOfOneComponentGoInAnyOrder)
{
    // A dataset read by many labels hears of each label that goes, and the
    // labels left hear of the dataset going, once each.
    for (const int order : {0, 1, 2}) {
        auto* dataset = new TListener(nullptr);
        TComponent owner(nullptr);
        std::vector<TProbe*> labels;
        for (int i = 0; i < 300; ++i) {
            labels.push_back(new TProbe(&owner));
            labels.back()->SetBuddy(dataset);
        }
        std::vector<TProbe*> gone;
        for (size_t i = 0; i < labels.size(); ++i) {
            // The orders are forward, backward, and a stride of 7, which visits each of the 300
            // indexes once because 7 and 300 share no factor.
            const size_t k = order == 0 ? i : order == 1 ? labels.size() - 1 - i : (i * 7) % labels.size();
            // Indexes divisible by 3 (100 labels) are never deleted, and the other 200 are.
            if (k % 3 == 0)
                continue;   // these stay
            // The check keeps a label from being deleted twice.
            if (std::find(gone.begin(), gone.end(), labels[k]) == gone.end()) {
                gone.push_back(labels[k]);
                delete labels[k];
            }
        }
        // The dataset heard one removal per deleted label.
        EXPECT_EQ(dataset->Removes, int(gone.size())) << order;
        // The 100 labels left each had their Buddy cleared when the dataset was deleted.
        delete dataset;
        for (TProbe* l : labels)
            if (std::find(gone.begin(), gone.end(), l) == gone.end())
                EXPECT_EQ(l->Buddy(), nullptr) << order;
    }
}

namespace {

TEST(ControlsTest, DestroyedWindowedChildLeavesTheTabList)
{
    TForm form(nullptr);
    auto* first = new TWinControl(&form);
    auto* second = new TWinControl(&form);
    first->SetParent(&form);
    second->SetParent(&form);
    // Deleting a windowed child removes it from the form's tab list and renumbers the rest, so
    // second's tab order becomes 0.
    delete first;
    ASSERT_EQ(form.TabOrderList().size(), 1u);
    EXPECT_EQ(form.TabOrderList().front(), second);
    EXPECT_EQ(second->TabOrder(), 0);
}

}   // namespace
