/*
 * Checks TvxForm: its placement in an ini file, fixed-size behaviour, the Ctrl+Alt+F12 hot key,
 * focus when shown, where its ini file lies, and translation of child texts after creation.
 * TPlacedForm points the ini file at a temporary folder, counts DoHotKey calls and decides through
 * CloseQuery whether a close goes through, while the fixture reads back the stored placement.
 * Placement is read from or written to the file only after SetSavePosToIni(true), and it is
 * written when a close is accepted.
 */
#include "ui/forms/BaseForm.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Translate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A form that keeps its placement in a file of the test, counts hot keys
// and may refuse to close.
class TPlacedForm : public TvxForm
{
public:
    // Returned by GetIniFileName, so placement is read and written in this file.
    QString IniFile;
    int HotKeys = 0;
    bool MayClose = true;

    // A known size that stored placements are compared against.
    explicit TPlacedForm(QString iniFile) : IniFile(std::move(iniFile)) { resize(400, 300); }
    QString GetIniFileName() const override { return IniFile; }

protected:
    void DoHotKey() override { ++HotKeys; }
    // Returning false keeps the form open and its placement unsaved.
    bool CloseQuery() override { return MayClose; }
};

struct BaseFormTest : ::testing::Test
{
    QTemporaryDir dir;
    QString ini() const { return dir.filePath("forms.ini"); }
    QString stored(const QString& key = "TvxForm") const
    {
        // Returns an empty string while nothing is stored under the key.
        return IniReadString(ini(), "FormPlacement", key, QString());
    }
};

TEST_F(BaseFormTest, WithoutSavePosToIniNothingIsReadOrWritten)
{
    IniWriteString(ini(), "FormPlacement", "TvxForm", "10|20|300|400|0");
    // The raw bytes before the form runs are compared after closing, so any write to the file
    // would show.
    const QByteArray before = [&] {
        QFile f(ini());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TPlacedForm form(ini());
    form.move(150, 160);
    form.show();
    EXPECT_EQ(form.pos(), QPoint(150, 160));
    form.move(50, 60);
    form.close();
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(BaseFormTest, ASizeableFormTakesPositionSizeAndMaximizedState)
{
    // The key is the class name, shared by every instance of the class.
    IniWriteString(ini(), "FormPlacement", "TvxForm", "10|20|300|400|1");
    TPlacedForm form(ini());
    form.SetSavePosToIni(true);
    form.show();
    EXPECT_TRUE(form.isMaximized());
    // The parts are left, top, right and bottom edges and a maximized flag: 10|20|300|400 gives a
    // normal geometry at 10,20 sized 290 by 380, and the flag 1 maximizes.
    EXPECT_EQ(form.normalGeometry(), QRect(10, 20, 290, 380));
}

TEST_F(BaseFormTest, AFixedFormTakesOnlyItsPositionAndIgnoresPartsThatAreNoNumbers)
{
    // Semicolons are read as separators too; a dialog-bordered form takes only left and top,
    // keeping its 400 by 300 size and staying unmaximized.
    IniWriteString(ini(), "FormPlacement", "TvxForm", "10;20;300;400;1");
    TPlacedForm form(ini());
    form.SetBorderStyle(bsDialog);
    form.SetSavePosToIni(true);
    form.show();
    EXPECT_EQ(form.pos(), QPoint(10, 20));
    EXPECT_EQ(form.size(), QSize(400, 300));
    EXPECT_FALSE(form.isMaximized());
    form.hide();

    // A part that is no number is skipped: ten keeps x at 70 while 30 sets y, so the form shows at
    // 70,30.
    IniWriteString(ini(), "FormPlacement", "TvxForm", "ten|30|x|y|0");
    TPlacedForm other(ini());
    other.SetBorderStyle(bsSingle);
    other.SetSavePosToIni(true);
    other.move(70, 80);
    other.show();
    EXPECT_EQ(other.pos(), QPoint(70, 30));
}

TEST_F(BaseFormTest, AFixedFormWithALayoutShowsAtTheLayoutsSize)
{
    TvxForm form;
    form.SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    edit->setMinimumWidth(250);
    layout->addWidget(edit);
    layout->addWidget(new QLabel(QStringLiteral("A line under the edit"), &form));
    form.show();
    EXPECT_GE(form.width(), 250);
    // The form is sized to the layout's size hint and its minimum equals its maximum, so it cannot
    // be resized.
    EXPECT_EQ(form.size(), form.sizeHint());
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
}

TEST_F(BaseFormTest, ClosingSavesThePlacementUnlessTheFormRefuses)
{
    TPlacedForm form(ini());
    form.SetSavePosToIni(true);
    form.show();
    form.setGeometry(30, 40, 500, 350);
    form.MayClose = false;
    // CloseQuery refuses: the form stays visible and nothing is stored.
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(stored(), QString());
    form.MayClose = true;
    // Esc closes the form; the stored edges are 30 + 500 = 530 and 40 + 350 = 390, with 0 for not
    // maximized.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(stored(), "30|40|530|390|0");

    // Another instance of the class comes back where the first one was.
    TPlacedForm again(ini());
    again.SetSavePosToIni(true);
    again.show();
    EXPECT_EQ(again.geometry(), QRect(30, 40, 500, 350));
}

TEST_F(BaseFormTest, OnlyCtrlAltF12CallsTheHotKey)
{
    TPlacedForm form(ini());
    auto* edit = new QLineEdit(&form);
    form.show();
    // Extra Shift, missing Alt or another F key does not count; only exactly Ctrl+Alt+F12 reaches
    // DoHotKey, even when a child edit has the key.
    QTest::keyClick(edit, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_F12, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form.HotKeys, 0);
    QTest::keyClick(edit, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form.HotKeys, 1);
}

// Counts how often the focus came to the edit.
class TFocusCountingEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    int FocusIns = 0;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        ++FocusIns;
        QLineEdit::focusInEvent(e);
    }
};

TEST_F(BaseFormTest, ShownWhileAWindowIsActiveTheFocusLeavesAndComesBack)
{
    QWidget mainWindow;
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));

    TPlacedForm form(ini());
    auto* layout = new QVBoxLayout(&form);
    auto* first = new TFocusCountingEdit(&form);
    layout->addWidget(first);
    layout->addWidget(new QLineEdit(&form));
    // With another window active, showing the form again gives the focus back to this edit,
    // counted as at least one new focus-in.
    first->setFocus();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const int before = first->FocusIns;
    form.hide();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.focusWidget(), first);
    EXPECT_GE(first->FocusIns - before, 1);
}

TEST_F(BaseFormTest, WithoutAnActiveWindowTheFocusStaysPut)
{
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    TPlacedForm form(ini());
    auto* layout = new QVBoxLayout(&form);
    auto* first = new TFocusCountingEdit(&form);
    auto* second = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    first->setFocus();
    // With no active window and WA_ShowWithoutActivating, the form keeps its focus widget but the
    // edit receives no focus-in event.
    form.setAttribute(Qt::WA_ShowWithoutActivating);
    form.show();
    EXPECT_EQ(form.focusWidget(), first);
    EXPECT_EQ(first->FocusIns, 0);
}

TEST_F(BaseFormTest, IniFileIsBesideTheProgramUntilTheApplicationFolderIsNamed)
{
    TvxForm form;
    // With no folder name the ini file is the default beside the program; with one it lies in the
    // common application data path, which the environment variable points at the temporary folder,
    // under the program's base name with .ini.
    SetAppFolderName(QString());
    EXPECT_EQ(form.GetIniFileName(), DefaultIniFileName());
    qputenv("LUMARI_COMMON_APPDATA", dir.path().toLocal8Bit());
    SetAppFolderName("LumariReports");
    EXPECT_EQ(form.GetIniFileName(),
              CommonAppDataPath("LumariReports") + ExtractFileNameNoExt(AppExeName()) + ".ini");
    EXPECT_TRUE(form.GetIniFileName().startsWith(dir.path()));
    // The folder name and variable are global, so they are reset for later tests.
    SetAppFolderName(QString());
    qunsetenv("LUMARI_COMMON_APPDATA");
}

// Translates labels by upper-casing them.
class TUpperEngine : public ITranslateEngine
{
public:
    // The identifier is ignored; every text is upper-cased.
    QString Translate(uint32_t, const QString& text) override { return text.toUpper(); }
};

class TLabelForm : public TvxForm
{
public:
    QLabel* Label = nullptr;
    TLabelForm()
    {
        Label = new QLabel("Designed", this);
        // DoCreate runs FormCreate, which appends to the label.
        DoCreate();
    }

protected:
    void FormCreate() override { Label->setText(Label->text() + " and created"); }
};

TEST_F(BaseFormTest, TextsAreTranslatedOnceTheFormAndItsChildrenExist)
{
    auto translator = std::make_shared<TTranslator>();
    translator->SetMode(tmOn);
    translator->SetEngine(std::make_shared<TUpperEngine>());
    SetTranslator(translator);
    // The QLabel handler passes each label's text through the translator.
    RegisterTranslateProc(QLabel::staticMetaObject, [](TTranslator& t, QObject& o) {
        auto& label = static_cast<QLabel&>(o);
        label.setText(t.Translate(label.text()));
    });
    TLabelForm form;
    form.show();
    // The appended words are upper-cased too, so translation ran after FormCreate.
    EXPECT_EQ(form.Label->text(), "DESIGNED AND CREATED");
    // Handlers and translator are global, so they are cleared for the other tests.
    ClearTranslateProcs();
    SetTranslator(nullptr);
}

} // namespace
