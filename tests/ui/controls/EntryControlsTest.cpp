#include "ui/controls/CheckBox.h"
#include "ui/controls/RadioGroup.h"

#include "engine/base/IniFile.h"
#include "platform/graphics/Graphics.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(EntryControlsTest, CheckBoxStateComesBackFromItsSectionAndAnAbsentKeyChangesNothing)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("settings.ini"));
    TvxCheckBox saved("Landscape");
    saved.setObjectName("cbLandscape");
    saved.setChecked(true);
    saved.SaveSettings(ini);
    EXPECT_EQ(ini.ReadString("MainSettings", "cbLandscape", QString()), "1");

    TvxCheckBox restored("Landscape");
    restored.setObjectName("cbLandscape");
    restored.LoadSettings(ini);
    EXPECT_TRUE(restored.isChecked());

    TvxCheckBox absent("Other");
    absent.setObjectName("cbOther");
    absent.setChecked(true);
    absent.LoadSettings(ini);
    EXPECT_TRUE(absent.isChecked());
    absent.setChecked(false);
    absent.LoadSettings(ini);
    EXPECT_FALSE(absent.isChecked());
    EXPECT_EQ(absent.Validate(false), 0);
}

TEST(EntryControlsTest, RadioGroupKeepsItsItemIndex)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("settings.ini"));
    TvxRadioGroup group;
    group.setObjectName("rgOrder");
    group.SetItems({"Name", "Date", "Amount"});
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(2);
    group.SaveSettings(ini);
    EXPECT_EQ(ini.ReadInteger("MainSettings", "rgOrder", -5), 2);

    TvxRadioGroup restored;
    restored.setObjectName("rgOrder");
    restored.SetItems({"Name", "Date", "Amount"});
    restored.LoadSettings(ini);
    EXPECT_EQ(restored.ItemIndex(), 2);
    EXPECT_TRUE(restored.Button(2)->isChecked());
    restored.SetItemIndex(-1);
    EXPECT_EQ(restored.ItemIndex(), -1);
    QTest::mouseClick(restored.Button(0), Qt::LeftButton);
    EXPECT_EQ(restored.ItemIndex(), 0);
}

TEST(EntryControlsTest, EnterMovesTheFocusOnAndTheFocusedControlShowsTheFocusColour)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* check = new TvxCheckBox("Print totals", &form);
    auto* group = new TvxRadioGroup(&form);
    group->SetItems({"A", "B"});
    auto* next = new QLineEdit(&form);
    auto* last = new QLineEdit(&form);
    for (QWidget* w : std::initializer_list<QWidget*>{check, group, next, last})
        layout->addWidget(w);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    check->setFocus();
    EXPECT_EQ(check->palette().color(QPalette::Window), ColorToQColor(clInfoBk));
    QTest::keyClick(check, Qt::Key_Return);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), group->Button(0));
    EXPECT_EQ(check->palette().color(QPalette::Window), ColorToQColor(clWindow));

    QTest::keyClick(group->Button(0), Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), next);

    check->SetNextControl(last);
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), last);
}

} // namespace
