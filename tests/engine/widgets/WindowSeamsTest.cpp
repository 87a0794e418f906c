// The seams every window goes through: the modal runner, the dialog
// provider, the key preview and guarded slots.

#include "engine/base/ExceptionBoundary.h"
#include "engine/widgets/Application.h"
#include "engine/widgets/DialogProvider.h"
#include "engine/widgets/KeyPreview.h"
#include "engine/widgets/ModalRunner.h"

#include "platform/core/Exceptions.h"
#include "tests/support/ScriptedWindows.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using lm::test::TScriptedDialogs;
using lm::test::TScriptedMessages;
using lm::test::TScriptedModalRunner;

// A dialog with OK and Cancel, and a button that opens a second dialog.
class TwoLevelDialog : public QDialog
{
public:
    QPushButton* ok;
    QPushButton* more;
    int innerResult = -1;

    TwoLevelDialog()
    {
        setWindowTitle("Outer");
        auto* layout = new QVBoxLayout(this);
        more = new QPushButton("More...", this);
        layout->addWidget(more);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        ok = buttons->button(QDialogButtonBox::Ok);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(more, &QPushButton::clicked, this, [this] {
            QDialog inner(this);
            inner.setWindowTitle("Inner");
            innerResult = RunModal(inner);
        });
    }
};

TEST(ModalRunnerTest, WithoutADisplayTheDefaultRunnerCancelsInsteadOfWaiting)
{
    QDialog dialog;
    dialog.setWindowTitle("Nobody sees this");
    EXPECT_EQ(RunModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ModalRunnerTest, ScriptedRunnerHandsEachDialogToItsHandlerNestedDialogsIncluded)
{
    TScriptedModalRunner runner;
    runner.Expect<TwoLevelDialog>([&](TwoLevelDialog& d) {
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.windowTitle(), "Outer");
        QTest::mouseClick(d.more, Qt::LeftButton);
        EXPECT_EQ(d.innerResult, 7);
        QTest::mouseClick(d.ok, Qt::LeftButton);
    });
    runner.ExpectAny([](QDialog& inner) {
        EXPECT_EQ(inner.windowTitle(), "Inner");
        inner.done(7);
    });
    TwoLevelDialog dialog;
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted);
    EXPECT_EQ(runner.Shown(), QStringList({"QDialog", "QDialog"}));
    EXPECT_EQ(runner.PendingHandlers(), 0);

    // A dialog the handler leaves open is closed as cancelled.
    runner.ExpectAny([](QDialog&) {});
    EXPECT_EQ(RunModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ModalRunnerTest, AnUnexpectedDialogFailsTheTestAndIsCancelled)
{
    TScriptedModalRunner runner;
    QDialog dialog;
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = RunModal(dialog), "unexpected modal dialog");
    EXPECT_EQ(result, QDialog::Rejected);
    runner.Expect<TwoLevelDialog>([](TwoLevelDialog&) {});
    EXPECT_NONFATAL_FAILURE(RunModal(dialog), "expected a dialog of class");
}

// A queued answer or handler that nothing used means the window it was meant
// for never came: the handler's checks never ran, so the test fails.
TEST(ScriptedStandInsTest, WhatIsLeftQueuedFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedModalRunner runner;
            runner.Expect<TwoLevelDialog>([](TwoLevelDialog&) { ADD_FAILURE() << "never runs"; });
        },
        "handler(s) never ran");
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedDialogs dialogs;
            dialogs.AnswerFileName(QStringLiteral("/tmp/unused.pdf"));
        },
        "dialog answer(s) never used");
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedMessages messages;
            messages.Answer(mrYes);
        },
        "message box answer(s) never used");
}

TEST(DialogProviderTest, FilterTextsBecomeQtNameFilters)
{
    struct Case
    {
        QString filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"Adobe PDF (*.pdf)|*.pdf", {"Adobe PDF (*.pdf)"}},
        {"JPEG (*.jpg)|*.jpg|All files (*.*)|*.*", {"JPEG (*.jpg)", "All files (*.*)"}},
        {"Reports|*.lm", {"Reports (*.lm)"}},
        {"Pictures (*.bmp;*.jpg)|*.bmp;*.jpg", {"Pictures (*.bmp *.jpg)"}},
        {"", {}},
        {"Caption without patterns", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter.toStdString();
}

TEST(DialogProviderTest, DefaultExtensionIsAddedOnlyToANameWithoutOne)
{
    EXPECT_EQ(WithDefaultExtension("/tmp/out", "pdf"), "/tmp/out.pdf");
    EXPECT_EQ(WithDefaultExtension("/tmp/out", ".jpg"), "/tmp/out.jpg");
    EXPECT_EQ(WithDefaultExtension("/tmp/out.PDF", "pdf"), "/tmp/out.PDF");
    EXPECT_EQ(WithDefaultExtension("/tmp/a.b/out", "pdf"), "/tmp/a.b/out.pdf");
    EXPECT_EQ(WithDefaultExtension("/tmp/out", ""), "/tmp/out");
}

TEST(DialogProviderTest, WithoutADisplayTheQtProviderAnswersCancelAndOpensNothing)
{
    TQtDialogProvider provider;
    QString name = "unchanged";
    QColor color(Qt::red);
    EXPECT_FALSE(provider.SaveFileName(TFileDialogOptions(), name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_FALSE(provider.SelectColor(color));
    EXPECT_EQ(color, QColor(Qt::red));
    EXPECT_FALSE(provider.OpenDocument("/tmp/whatever.pdf"));
}

TEST(DialogProviderTest, ScriptedAnswersAreUsedInOrderAndQuestionsRecorded)
{
    TScriptedDialogs dialogs;
    dialogs.AnswerFileName("/tmp/report");
    dialogs.AnswerCancel();
    dialogs.AnswerFileNames({"/tmp/a.lm", "/tmp/b.lm"});

    TFileDialogOptions save;
    save.Title = "Export to PDF";
    save.DefaultExt = "pdf";
    QString name;
    EXPECT_TRUE(DialogProvider().SaveFileName(save, name));
    EXPECT_EQ(name, "/tmp/report.pdf");
    EXPECT_FALSE(DialogProvider().SaveFileName(save, name));
    EXPECT_EQ(name, "/tmp/report.pdf");
    QString one;
    EXPECT_TRUE(DialogProvider().OpenFileName(TFileDialogOptions(), one));
    EXPECT_EQ(one, "/tmp/a.lm");
    EXPECT_TRUE(DialogProvider().OpenDocument("/tmp/report.pdf"));

    ASSERT_EQ(dialogs.Questions().size(), 3u);
    EXPECT_EQ(dialogs.Questions()[0].Kind, "save");
    EXPECT_EQ(dialogs.Questions()[0].Options.Title, "Export to PDF");
    EXPECT_EQ(dialogs.Questions()[2].Kind, "open");
    EXPECT_EQ(dialogs.OpenedDocuments(), QStringList({"/tmp/report.pdf"}));
    static QFont font;
    EXPECT_NONFATAL_FAILURE(DialogProvider().SelectFont(font), "unanswered font question");
}

// A window whose key preview takes F5 and Ctrl+Q and lets other keys through.
struct PreviewedWindow
{
    QWidget window;
    QLineEdit* edit;
    QStringList seen;

    PreviewedWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
        new TKeyPreview(&window, [this](QKeyEvent& key) {
            if (key.key() == Qt::Key_F5) {
                seen << "F5";
                return true;
            }
            if (key.key() == Qt::Key_F9)
                throw Exception("F9 failed");
            return false;
        });
        window.show();
        edit->setFocus();
    }
};

TEST(KeyPreviewTest, TheFormSeesKeysFirstInEveryChildIncludingLaterOnes)
{
    PreviewedWindow w;
    QTest::keyClick(w.edit, Qt::Key_F5);
    QTest::keyClicks(w.edit, "ab");
    EXPECT_EQ(w.seen, QStringList({"F5"}));
    EXPECT_EQ(w.edit->text(), "ab");

    auto* later = new QLineEdit(&w.window);
    w.window.layout()->addWidget(later);
    QTest::keyClick(later, Qt::Key_F5);
    QTest::keyClick(&w.window, Qt::Key_F5);
    EXPECT_EQ(w.seen, QStringList({"F5", "F5", "F5"}));

    // A dialog of its own parented to the window keeps its keys.
    QDialog dialog(&w.window);
    auto* inDialog = new QLineEdit(&dialog);
    QTest::keyClick(inDialog, Qt::Key_F5);
    EXPECT_EQ(w.seen.size(), 3);
}

TEST(KeyPreviewTest, AFailingKeyHandlerShowsItsErrorOnceAndTheKeyGoesNoFurther)
{
    TScriptedMessages messages;
    PreviewedWindow w;
    QTest::keyClick(w.edit, Qt::Key_F9);
    EXPECT_EQ(messages.Errors(), QStringList({"F9 failed"}));
}

TEST(GuardedSlotTest, AFailingSlotShowsItsErrorAndTheSilentAbortNothing)
{
    TScriptedMessages messages;
    QPushButton fails("Fails"), aborts("Aborts");
    QObject::connect(&fails, &QPushButton::clicked, &fails, GuardedSlot([] { throw Exception("Can't print"); }));
    QObject::connect(&aborts, &QPushButton::clicked, &aborts, GuardedSlot([](bool checked) { throw EAbort(); }));
    fails.show();
    aborts.show();
    QTest::mouseClick(&fails, Qt::LeftButton);
    QTest::mouseClick(&aborts, Qt::LeftButton);
    EXPECT_EQ(messages.Errors(), QStringList({"Can't print"}));
}

// Widget tests run under the programs' application class, whose event
// delivery is the last net: a handler that forgot to guard itself still ends
// in the error box, and the event loop goes on.
TEST(ApplicationTest, AnUnguardedHandlerEndsInTheErrorBoxAndTheLoopGoesOn)
{
    ASSERT_TRUE(qobject_cast<TvxApplication*>(QCoreApplication::instance()));
    TScriptedMessages messages;
    QPushButton unguarded("Unguarded");
    int clicks = 0;
    QObject::connect(&unguarded, &QPushButton::clicked, &unguarded, [&clicks] {
        if (++clicks == 1)
            throw Exception("Not guarded");
    });
    unguarded.show();
    QTest::mouseClick(&unguarded, Qt::LeftButton);
    QTest::mouseClick(&unguarded, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(messages.Errors(), QStringList({"Not guarded"}));
}

} // namespace
