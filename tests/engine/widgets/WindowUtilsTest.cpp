#include "engine/widgets/WindowUtils.h"

#include "engine/widgets/DialogProvider.h"

#include "tests/support/ScriptedWindows.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(e);
    return e;
}

TEST(FocusNextControlTest, SkipsWhatCannotTakeTheFocusAndWrapsRound)
{
    QWidget window;
    new QVBoxLayout(&window);
    QLineEdit* a = edit(&window, "a");
    QLineEdit* disabled = edit(&window, "disabled");
    disabled->setEnabled(false);
    auto* label = new QLabel("not a tab stop", &window);
    window.layout()->addWidget(label);
    QLineEdit* noTab = edit(&window, "noTab");
    noTab->setFocusPolicy(Qt::ClickFocus);
    QLineEdit* c = edit(&window, "c");
    QLineEdit* explicitNext = edit(&window, "next");
    window.show();

    FocusNextControl(a);
    EXPECT_EQ(window.focusWidget(), c);
    FocusNextControl(explicitNext);
    EXPECT_EQ(window.focusWidget(), a);   // wrapped round
    FocusNextControl(a, explicitNext);
    EXPECT_EQ(window.focusWidget(), explicitNext);
}

TEST(FocusNextControlTest, RunningOffAPageTurnsTheTabWidgetInstead)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    QWidget* pages[3];
    QLineEdit* edits[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget;
        new QVBoxLayout(pages[i]);
        edits[i] = edit(pages[i], "e");
        tabs->addTab(pages[i], QStringLiteral("Page %1").arg(i));
    }
    tabs->setTabVisible(1, false);
    window.show();

    edits[0]->setFocus();
    FocusNextControl(edits[0]);
    EXPECT_EQ(tabs->currentIndex(), 2);   // the hidden page is passed over
    FocusNextControl(edits[2]);
    EXPECT_EQ(tabs->currentIndex(), 0);   // after the last page: from the first
}

TEST(WindowUtilsTest, PlacementOfAWidgetRoundTrips)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QWidget form;
    form.setObjectName("TMainForm");
    form.setGeometry(10, 10, 100, 100);
    const QString value = QStringLiteral("%1|%2|%3|%4|0")
                              .arg(screen.width() / 4)
                              .arg(screen.height() / 4)
                              .arg(screen.width() / 4 + 300)
                              .arg(screen.height() / 4 + 200);
    SetFormPlacement(&form, value);
    EXPECT_EQ(form.geometry(), QRect(screen.width() / 4, screen.height() / 4, 300, 200));
    EXPECT_EQ(GetFormPlacement(&form), value);

    QTemporaryDir dir;
    const QString ini = dir.filePath("placement.ini");
    ASSERT_TRUE(SaveFormPlacementToIni(&form, ini));
    QWidget other;
    other.setObjectName("TMainForm");
    LoadFormPlacementFromIni(&other, ini);
    EXPECT_EQ(other.geometry(), form.geometry());

    SetFormPlacement(&other, "5|5|200|200|1");
    EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
}

TEST(WindowUtilsTest, CenterWindowMovesWithoutResizing)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    const QSize before = window.size();
    CenterWindow(&window);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.left(), screen.width() / 2 - frame.width() / 2);
    EXPECT_EQ(frame.top(), screen.height() / 2 - frame.height() / 2);
    EXPECT_EQ(window.size(), before);
}

TEST(WindowUtilsTest, RejectKeyAndPendingEvents)
{
    QChar key = u'a';
    RejectKey(key, Qt::ControlModifier, false);
    EXPECT_EQ(key, QChar(u'a'));
    RejectKey(key, Qt::ShiftModifier, false);
    EXPECT_TRUE(key.isNull());

    struct Counter : QObject
    {
        int user = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                ++user;
            return QObject::event(e);
        }
    } counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    RemovePendingMessage(&counter, QEvent::User);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.user, 0);
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.user, 1);
}

// The Qt provider's folder dialog, driven through the scripted runner.
TEST(WindowUtilsTest, SelectFolderReturnsTheChoiceOrLeavesTheFolderOnCancel)
{
    lm::test::TScriptedModalRunner runner;
    QTemporaryDir dir;
    QString folder = dir.path();
    runner.Expect<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(SelectFolder("Select folder", QString(), folder, true));
    EXPECT_EQ(folder, dir.path());

    QDir(dir.path()).mkdir("reports");
    const QString chosen = dir.filePath("reports");
    runner.Expect<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select folder");
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        dialog.setDirectory(chosen);
        dialog.selectFile(chosen);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_TRUE(SelectFolder("Select folder", dir.path(), folder, false));
    EXPECT_EQ(folder, chosen);
    EXPECT_EQ(runner.Shown(), QStringList({"QFileDialog", "QFileDialog"}));
}

// A file whose content would block a reader (/proc/kmsg) must not hang the
// file boxes: they name a file's kind by its extension, never by reading it.
TEST(WindowUtilsTest, FileBoxesNameAFilesKindWithoutReadingIt)
{
    lm::test::TScriptedModalRunner runner;
    QTemporaryDir dir;
    const QString disguised = dir.filePath("notes.lm");
    {
        QFile f(disguised);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\n");
    }
    const QString pdf = dir.filePath("real.pdf");
    QFile::copy(disguised, pdf);
    QStringList types;
    const auto readTypes = [&](QFileDialog& dialog) {
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        for (const QString& path : {disguised, pdf}) {
            QTest::qWaitFor([&] { return !model->type(model->index(path)).isEmpty(); }, 5000);
            types << model->type(model->index(path));
        }
        dialog.reject();
    };
    TQtDialogProvider provider;
    TFileDialogOptions options;
    options.InitialDir = dir.path();
    QStringList files;
    runner.Expect<QFileDialog>(readTypes);
    EXPECT_FALSE(provider.OpenFileNames(options, files));
    QString name;
    runner.Expect<QFileDialog>(readTypes);
    EXPECT_FALSE(provider.SaveFileName(options, name));

    ASSERT_EQ(types.size(), 4);
    for (int i = 0; i < types.size(); i += 2) {
        EXPECT_FALSE(types[i].contains("PDF")) << types[i].toStdString();
        EXPECT_TRUE(types[i + 1].contains("PDF")) << types[i + 1].toStdString();
    }
}

} // namespace
