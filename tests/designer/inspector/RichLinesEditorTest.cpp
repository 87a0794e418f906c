// Lines of a rich-text object edited in the built-in editor (no outside
// editor library): formatting typed into plain lines is kept as RTF and
// comes back when the editor opens again; unformatted text stays plain.

#include "designer/inspector/ReportPropEditors.h"
#include "engine/objects/Rich.h"
#include "engine/report/Report.h"
#include "engine/richtext/RtfReader.h"
#include "platform/classes/Strings.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/propeditors/PropEditorRegistry.h"
#include "ui/propeditors/StringsEditor.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rich_lines_editor_test {

using lm::test::TScriptedModalRunner;

// Holds one rich object and its report; each test queues a script on runner with Expect before
// EditLines, and that script drives the editor form the edit opens.
struct RichLinesFixture : ::testing::Test
{
    TvxrReport report{nullptr};
    TReportPropDesigner designer;
    TvxrRich rich{nullptr};
    TScriptedModalRunner runner;

    RichLinesFixture()
    {
        RegisterReportPropertyEditors();
        designer.Report = &report;
    }
    // Opens the registered Lines editor for the one object; a missing property fails the test and
    // returns before any editor is made.
    void EditLines()
    {
        const PropInfo* prop = rich.ClassType().FindProperty(QStringLiteral("Lines"));
        ASSERT_NE(prop, nullptr);
        TPropertyEditorPtr editor = GetEditorClass(*prop, rich)->Create(&designer, 1);
        editor->SetPropEntry(0, &rich, prop);
        editor->Edit();
    }
};

// The weight of the character at a position of the document.
bool BoldAt(const QTextDocument& document, int position)
{
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // is put one past position; any weight above Normal counts as bold.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontWeight() > QFont::Normal;
}

// Same one-past shift as BoldAt, reading the italic flag instead.
bool ItalicAt(const QTextDocument& document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontItalic();
}

TEST_F(RichLinesFixture, FormattingTypedIntoPlainLinesIsKeptAsRtf)
{
    rich.Lines()->SetText(QStringLiteral("Hello world"));
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) {
        QTextEdit* edit = form.RichEdit();
        edit->setFocus();
        // Select "world" with the keyboard and make it bold from the tool bar.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
        QTest::mouseClick(form.ToolButton(form.BoldAction()), Qt::LeftButton);
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    EditLines();
    // Bold on part of the text makes the stored lines RTF; read back, H at 0 is plain and w at 6
    // is bold.
    const QString stored = rich.Lines()->Text();
    ASSERT_TRUE(IsRtfText(stored)) << stored.toStdString();
    QTextDocument read;
    ASSERT_TRUE(ReadRichText(stored, read));
    EXPECT_EQ(read.toPlainText(), QStringLiteral("Hello world"));
    EXPECT_FALSE(BoldAt(read, 0));
    EXPECT_TRUE(BoldAt(read, 6));

    // Opened again, the editor shows the bold word.
    bool seen = false;
    runner.Expect<TStringsEditorForm>([&](TStringsEditorForm& form) {
        seen = true;
        EXPECT_EQ(form.RichEdit()->toPlainText(), QStringLiteral("Hello world"));
        // The reopened form shows the same split: position 7 lies in "world", 1 in "Hello".
        EXPECT_TRUE(BoldAt(*form.RichEdit()->document(), 7));
        EXPECT_FALSE(BoldAt(*form.RichEdit()->document(), 1));
        form.reject();
    });
    EditLines();
    EXPECT_TRUE(seen);
}

TEST_F(RichLinesFixture, UnformattedEditsStayPlainLines)
{
    rich.Lines()->SetText(QStringLiteral("Hello"));
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) {
        QTextEdit* edit = form.RichEdit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral(" there"));
        // Bold on and off again leaves no formatting.
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::mouseClick(form.ToolButton(form.BoldAction()), Qt::LeftButton);
        QTest::mouseClick(form.ToolButton(form.BoldAction()), Qt::LeftButton);
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    EditLines();
    EXPECT_EQ(rich.Lines()->ToStringList(), QStringList{QStringLiteral("Hello there")});
}

// A list made with the Bullets button is kept: the stored RTF marks each
// item as the rich edit control does, and reading it shows the bullets.
TEST_F(RichLinesFixture, BulletsMadeInTheEditorAreKept)
{
    rich.Lines()->SetText(QStringLiteral("item one\nitem two\nafter"));
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) {
        QTextEdit* edit = form.RichEdit();
        edit->setFocus();
        // Ctrl+Home then Shift+Down selects from the first line's start into the second, so both
        // item paragraphs get a bullet and "after" gets none.
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Down, Qt::ShiftModifier);
        QTest::mouseClick(form.ToolButton(form.BulletsAction()), Qt::LeftButton);
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    EditLines();
    const QString stored = rich.Lines()->Text();
    ASSERT_TRUE(IsRtfText(stored)) << stored.toStdString();
    // Two items give two bullet groups; reading them back puts a bullet and a tab before each
    // item's text.
    EXPECT_EQ(stored.count(QStringLiteral("{\\pntext\\bullet\\tab}")), 2) << stored.toStdString();
    QTextDocument read;
    ASSERT_TRUE(ReadRichText(stored, read));
    EXPECT_EQ(read.toPlainText(), QStringLiteral("\u2022\titem one\n\u2022\titem two\nafter"));
}

// The editor's keys: Ctrl+B and Ctrl+I format the selection, Ctrl+Z takes
// the last change back and Ctrl+Y does it again.
TEST_F(RichLinesFixture, StyleKeysAndUndoWorkInTheEditor)
{
    rich.Lines()->SetText(QStringLiteral("{\\rtf1\\ansi Hello world\\par}"));
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) {
        // The form must be the active window before keys are sent, since Qt matches window
        // shortcuts such as Ctrl+B only in the active window.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTextEdit* edit = form.RichEdit();
        edit->setFocus();
        // Ctrl+End and Ctrl+Shift+Left select "world"; position 7 is inside it.
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
        EXPECT_TRUE(BoldAt(*edit->document(), 7));
        EXPECT_TRUE(form.BoldAction()->isChecked());
        QTest::keyClick(edit, Qt::Key_I, Qt::ControlModifier);
        EXPECT_TRUE(form.ItalicAction()->isChecked());
        EXPECT_TRUE(ItalicAt(*edit->document(), 7));
        // Undo goes change by change: the first Ctrl+Z takes italic off and leaves bold, the
        // second takes bold off, and Ctrl+Y puts bold back.
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(ItalicAt(*edit->document(), 7));
        EXPECT_TRUE(BoldAt(*edit->document(), 7));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(BoldAt(*edit->document(), 7));
        QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(BoldAt(*edit->document(), 7));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    EditLines();
    // Only the redone bold survives OK: the stored text reads back with "world" bold from 6 and
    // "Hello" plain.
    QTextDocument read;
    ASSERT_TRUE(ReadRichText(rich.Lines()->Text(), read));
    EXPECT_TRUE(BoldAt(read, 6));
    EXPECT_FALSE(BoldAt(read, 0));
}

// ---- pictures pasted into the editor ---------------------------------------

QImage SolidPicture(int width, int height, QColor color)
{
    // A 32-bit RGB image of one colour, used both as clipboard content and as the colour to look
    // for on the printed page.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A string of component text: quoted, quotes doubled.
QString Quoted(const QString& text)
{
    // E.g. it's becomes 'it''s'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A report file whose one band holds a rich-text object with these lines.
QString ReportWithRich(const QStringList& richLines)
{
    // The form is built as lines first, then each line is quoted again inside the report's
    // Page.Strings, so a rich line is quoted twice: a'b becomes '          ''a''''b''' in the
    // file.
    QStringList page = {QStringLiteral("object Form1: TForm"),
                        QStringLiteral("  object vxrPage1: TvxrPage"),
                        QStringLiteral("    PageSettings.PageSize = psA4"),
                        QStringLiteral("    object Band1: TvxrBand"),
                        QStringLiteral("      MMHeight = 600"),
                        QStringLiteral("      object Rich1: TvxrRich"),
                        QStringLiteral("        MMWidth = 1500"),
                        QStringLiteral("        MMHeight = 500"),
                        QStringLiteral("        Lines.Strings = (")};
    // Each rich line is indented under Lines.Strings, and the last one closes the list with ')'.
    for (qsizetype i = 0; i < richLines.size(); ++i)
        page << QStringLiteral("          ") + Quoted(richLines[i]) + (i + 1 == richLines.size() ? QStringLiteral(")") : QString());
    page << QStringLiteral("      end") << QStringLiteral("    end") << QStringLiteral("  end") << QStringLiteral("end");
    QString file = QStringLiteral("object Report: TLumariReport\n  Page.Strings = (\n");
    // Same closing rule for the outer list: its last line ends with ')' before the newline.
    for (qsizetype i = 0; i < page.size(); ++i)
        file += QStringLiteral("    ") + Quoted(page[i]) + (i + 1 == page.size() ? QStringLiteral(")\n") : QStringLiteral("\n"));
    return file + QStringLiteral("end\n");
}

// Pixels of the first page of a PDF, at 96 dpi.
QImage FirstPageOf(const QString& pdf)
{
    // -singlefile makes pdftoppm write base.png with no page-number suffix, the name read back; a
    // run that leaves no such file gives a null image, on which PixelsNear counts nothing.
    const QString base = pdf + QStringLiteral(".page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    p.waitForFinished(60000);
    return QImage(base + QStringLiteral(".png"));
}

// A pixel counts when each channel is within 39 of the colour's; e.g. (230, 20, 25) counts as red,
// (200, 0, 0) does not.
int PixelsNear(const QImage& image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                ++count;
        }
    return count;
}

// A picture on the clipboard is taken by Ctrl+V, shown in the editor, kept
// as PNG in the stored RTF, and printed by a batch run of the report.
TEST_F(RichLinesFixture, APastedPictureIsKeptAsRtfAndPrinted)
{
    rich.Lines()->SetText(QStringLiteral("Before after"));
    // The clipboard holds a 60 x 30 red image; pasting at the end puts it after "after".
    QApplication::clipboard()->setImage(SolidPicture(60, 30, Qt::red));
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) {
        QTextEdit* edit = form.RichEdit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // Shown: an image in the document, with its pixels at hand.
        const QTextCharFormat shown = edit->textCursor().charFormat();
        // After the paste the cursor sits just behind the image, so its char format is the
        // image's, whose name keys the pixels in the document's resources.
        EXPECT_TRUE(shown.isImageFormat());
        const QImage image = edit->document()
                                 ->resource(QTextDocument::ImageResource, QUrl(shown.toImageFormat().name()))
                                 .value<QImage>();
        EXPECT_EQ(image.size(), QSize(60, 30));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    EditLines();
    const QString stored = rich.Lines()->Text();
    ASSERT_TRUE(IsRtfText(stored)) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("{\\pict\\pngblip"))) << stored.toStdString();
    QTextDocument read;
    ASSERT_TRUE(ReadRichText(stored, read));
    // The image reads back as one object replacement character, U+FFFC, after the text.
    EXPECT_EQ(read.toPlainText(), QStringLiteral("Before after\uFFFC"));

    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("pasted.lm"));
    const QString pdf = dir.filePath(QStringLiteral("pasted.pdf"));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The stored lines go into a one-band report file for the designer executable to print in
    // batch mode.
    file.write(ReportWithRich(rich.Lines()->ToStringList()).toUtf8());
    file.close();
    QProcess batch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the batch run work without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    batch.setProcessEnvironment(env);
    // /lm= names the report and /pdf= the output; the run must end within 120 seconds.
    batch.start(QStringLiteral(LM_DESIGNER_EXE), {QStringLiteral("/lm=") + report, QStringLiteral("/pdf=") + pdf});
    ASSERT_TRUE(batch.waitForFinished(120000));
    // A nonzero exit fails with the batch's error output; the check below needs more than 60 * 30
    // * 3 / 4 = 1350 of the picture's 1800 pixels to come out red.
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    // 60 x 30 pixels at 96 dpi; edges blend, so most of them will do.
    EXPECT_GT(PixelsNear(FirstPageOf(pdf), Qt::red), 60 * 30 * 3 / 4);
}

// A picture file's URL is taken too, and a JPEG stays JPEG; the plain
// strings editor (no tool bar) takes no picture.
TEST_F(RichLinesFixture, APastedPictureFileKeepsItsKindAndPlainLinesTakeNone)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("blue.jpg"));
    ASSERT_TRUE(SolidPicture(40, 20, Qt::blue).save(jpeg, "JPEG"));
    // The clipboard carries only a file URL, no image; setMimeData hands ownership of data to the
    // clipboard.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(jpeg)});
    QApplication::clipboard()->setMimeData(data);

    rich.Lines()->SetText(QStringLiteral("x"));
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) {
        form.RichEdit()->setFocus();
        QTest::keyClick(form.RichEdit(), Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    EditLines();
    const QString stored = rich.Lines()->Text();
    EXPECT_TRUE(stored.contains(QStringLiteral("{\\pict\\jpegblip"))) << stored.toStdString();
    QFile original(jpeg);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The check looks for the file's own bytes: whitespace is stripped from the stored text, as
    // its hex may be split across lines, and the file's first 128 bytes, as 256 hex digits, must
    // appear in it.
    EXPECT_TRUE(stored.simplified().remove(u' ').contains(QString::fromLatin1(original.readAll().toHex().left(256))));

    // A form made directly, outside Edit, with its tool bar hidden: a pasted image must add
    // neither formatting nor text.
    TStringsEditorForm plain;
    plain.SetToolBarVisible(false);
    QApplication::clipboard()->setImage(SolidPicture(10, 10, Qt::red));
    plain.RichEdit()->setFocus();
    QTest::keyClick(plain.RichEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(plain.HasFormatting());
    EXPECT_TRUE(plain.RichEdit()->toPlainText().isEmpty());
}

} // namespace rich_lines_editor_test
