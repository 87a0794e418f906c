/*
 * Drives TPdfDocument through whole documents and inspects the finished files with qpdf and
 * pdfinfo through the pdftools helpers. A document follows one order: set Info, call BeginDoc with
 * the target name, then BeginPage with a size in points for each page. On each page the test draws
 * through Painter and adds text fields, then calls EndDoc. The target only gets new content at
 * EndDoc: abandoned or failed documents leave the old file in place and no extra files in the
 * folder. Field rectangles are given from the page's top-left corner, and repeated field names are
 * made unique.
 */
#include "PdfTools.h"
#include "platform/pdf/PdfDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Hidden files are listed too, so a leftover temporary with a dot name is still seen.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Both offsets and the font size follow Resolution(), so the text lands in the same place at any
// resolution; the ASSERT only ends this helper.
void DrawLine(TPdfDocument& doc, const QString& text)
{
    QPainter* p = doc.Painter();
    ASSERT_NE(p, nullptr);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(doc.Resolution() / 6);
    p->setFont(f);
    p->drawText(doc.Resolution(), doc.Resolution(), text);
}

// Returns the AcroForm fields array from qpdf's JSON for the file, empty when the file has none.
QJsonArray Fields(const QString& file)
{
    return pdftools::QpdfJson(file).object().value(QStringLiteral("acroform")).toObject().value(
        QStringLiteral("fields")).toArray();
}

// The dictionary of an object of the file ("24 0 R") from qpdf's JSON.
QJsonObject ObjectValue(const QJsonDocument& json, const QString& ref)
{
    // Looks through each part of the "qpdf" array for the key obj:<ref> and returns its "value";
    // an empty object means the reference was not found.
    const QJsonArray qpdf = json.object().value(QStringLiteral("qpdf")).toArray();
    for (const QJsonValue& part : qpdf) {
        const QJsonValue obj = part.toObject().value(QStringLiteral("obj:") + ref);
        if (obj.isObject())
            return obj.toObject().value(QStringLiteral("value")).toObject();
    }
    return {};
}

QJsonObject FieldNamed(const QJsonArray& fields, const QString& name)
{
    // Returns the first field whose full name matches, or an empty object.
    for (const QJsonValue& v : fields)
        if (v.toObject().value(QStringLiteral("fullname")).toString() == name)
            return v.toObject();
    return {};
}

} // namespace

TEST(PdfDocument, PagesInformationAndFieldsReachTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    {
        TPdfDocument doc;
        doc.Info().Title = QStringLiteral("Quarterly Ä report");
        doc.Info().Subject = QStringLiteral("Sales");
        doc.Info().Keywords = QStringLiteral("north, south");
        doc.BeginDoc(file);
        doc.BeginPage(QSizeF(595, 842));
        DrawLine(doc, QStringLiteral("First page Żółć €"));
        TPdfTextField total;
        total.Name = QStringLiteral("Total1");
        total.Rect = QRectF(28, 57, 142, 17);
        total.Value = QStringLiteral("1 234,50");
        total.Justification = pjRight;
        doc.AddTextField(total);
        // A second BeginPage starts a new page, here landscape, and the fields added after it go
        // on that page.
        doc.BeginPage(QSizeF(842, 595));
        DrawLine(doc, QStringLiteral("Second page"));
        TPdfTextField note;
        note.Name = QStringLiteral("Note2");
        note.Rect = QRectF(100, 100, 300, 80);
        note.Value = QStringLiteral("Łódź, zażółć gęślą jaźń\nline two");
        note.Multiline = true;
        note.Justification = pjCenter;
        note.Font.Name = QStringLiteral("Times New Roman");
        note.Font.Bold = true;
        note.Font.Size = 12;
        doc.AddTextField(note);
        doc.EndDoc();
        // After EndDoc the document is no longer active.
        EXPECT_FALSE(doc.Active());
    }

    QString report;
    EXPECT_TRUE(pdftools::QpdfCheck(file, &report)) << report.toStdString();
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Title")), QStringLiteral("Quarterly Ä report"));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Subject")), QStringLiteral("Sales"));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Keywords")), QStringLiteral("north, south"));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Form")), QStringLiteral("AcroForm"));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Pages")), QStringLiteral("2"));
    const QString text = pdftools::PdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("First page Żółć €"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Second page")));
    // pdfinfo with -f 1 -l 2 prints each page's size, so both orientations can be checked.
    const QString sizes = pdftools::Run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                    QStringLiteral("-l"), QStringLiteral("2"), file})
                              .Out;
    EXPECT_TRUE(sizes.contains(QStringLiteral("Page    1 size:  595 x 842 pts"))) << sizes.toStdString();
    EXPECT_TRUE(sizes.contains(QStringLiteral("Page    2 size:  842 x 595 pts"))) << sizes.toStdString();

    const QJsonDocument json = pdftools::QpdfJson(file);
    const QJsonArray fields = json.object().value(QStringLiteral("acroform")).toObject().value(
        QStringLiteral("fields")).toArray();
    ASSERT_EQ(fields.size(), 2);
    const QJsonObject total = FieldNamed(fields, QStringLiteral("Total1"));
    EXPECT_EQ(total.value(QStringLiteral("fieldtype")).toString(), QStringLiteral("/Tx"));
    // qpdf's JSON marks text strings with a u: prefix.
    EXPECT_EQ(total.value(QStringLiteral("value")).toString(), QStringLiteral("u:1 234,50"));
    // Right alignment becomes quadding 2; centre, checked below, becomes 1.
    EXPECT_EQ(total.value(QStringLiteral("quadding")).toInt(), 2);
    EXPECT_EQ(total.value(QStringLiteral("pageposfrom1")).toInt(), 1);
    // The rectangle from the page's top-left corner becomes PDF user space.
    const QJsonObject widget = ObjectValue(json, total.value(QStringLiteral("object")).toString());
    const QJsonArray rect = widget.value(QStringLiteral("/Rect")).toArray();
    ASSERT_EQ(rect.size(), 4) << QJsonDocument(total).toJson().toStdString();
    EXPECT_DOUBLE_EQ(rect[0].toDouble(), 28);
    // Worked through: a top of 57 and a height of 17 on a page 842 high give a lower edge of 842 -
    // 57 - 17 = 768 and an upper edge of 785. The right edge is 28 + 142 = 170.
    EXPECT_DOUBLE_EQ(rect[1].toDouble(), 842 - 57 - 17);
    EXPECT_DOUBLE_EQ(rect[2].toDouble(), 170);
    EXPECT_DOUBLE_EQ(rect[3].toDouble(), 842 - 57);
    const QJsonObject note = FieldNamed(fields, QStringLiteral("Note2"));
    EXPECT_EQ(note.value(QStringLiteral("value")).toString(), QStringLiteral("u:Łódź, zażółć gęślą jaźń\nline two"));
    EXPECT_EQ(note.value(QStringLiteral("quadding")).toInt(), 1);
    EXPECT_EQ(note.value(QStringLiteral("pageposfrom1")).toInt(), 2);
    // Bit 0x1000 of the field flags is the multiline flag.
    EXPECT_EQ(note.value(QStringLiteral("fieldflags")).toInt() & 0x1000, 0x1000);   // multiline
}

TEST(PdfDocument, RepeatedFieldNamesKeepValuesOfTheirOwn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dup.pdf"));
    TPdfDocument doc;
    doc.BeginDoc(file);
    doc.BeginPage(QSizeF(595, 842));
    TPdfTextField f;
    f.Name = QStringLiteral("Edit1");
    f.Rect = QRectF(10, 10, 100, 20);
    f.Value = QStringLiteral("a");
    EXPECT_EQ(doc.AddTextField(f), QStringLiteral("Edit1"));
    f.Value = QStringLiteral("b");
    f.Rect.moveTop(40);
    // A repeated name gets _2, then _3. AddTextField returns the name it used, so each field keeps
    // its own value.
    EXPECT_EQ(doc.AddTextField(f), QStringLiteral("Edit1_2"));
    f.Value = QStringLiteral("c");
    f.Rect.moveTop(70);
    EXPECT_EQ(doc.AddTextField(f), QStringLiteral("Edit1_3"));
    doc.EndDoc();
    EXPECT_TRUE(pdftools::QpdfCheck(file));
    const QJsonArray fields = Fields(file);
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(FieldNamed(fields, QStringLiteral("Edit1_2")).value(QStringLiteral("value")).toString(),
              QStringLiteral("u:b"));
}

TEST(PdfDocument, WithoutFieldsNorExtraInformationQtWritesAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain.pdf"));
    TPdfDocument doc;
    doc.Info().Title = QStringLiteral("Plain");
    doc.BeginDoc(file);
    doc.BeginPage(QSizeF(283, 425));
    DrawLine(doc, QStringLiteral("Hello"));
    doc.EndDoc();
    EXPECT_TRUE(pdftools::QpdfCheck(file));
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Title")), QStringLiteral("Plain"));
    // With no fields the file has no AcroForm.
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Form")), QStringLiteral("none"));
    // The page size given in points reaches the file unchanged.
    EXPECT_TRUE(pdftools::PdfInfoValue(file, QStringLiteral("Page size")).startsWith(QStringLiteral("283 x 425 pts")));
}

TEST(PdfDocument, AnAbandonedDocumentLeavesTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("keep.pdf"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    {
        TPdfDocument doc;
        doc.BeginDoc(file);
        doc.BeginPage(QSizeF(595, 842));
        DrawLine(doc, QStringLiteral("never finished"));
        // destroyed without EndDoc, as when a page fails
    }
    // The old contents remain, and no temporary is left beside them.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old contents"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("keep.pdf")});
}

TEST(PdfDocument, FailuresAreErrorsAndLeaveNoFilesBehind)
{
    QTemporaryDir dir;
    {
        TPdfDocument doc;
        // A target in a missing folder fails at BeginDoc, and the document stays inactive.
        EXPECT_THROW(doc.BeginDoc(dir.filePath(QStringLiteral("missing/folder/x.pdf"))), EPdfDocumentError);
        EXPECT_FALSE(doc.Active());
    }
    // The target is a folder: the finished file cannot be put there.
    const QString target = dir.filePath(QStringLiteral("afolder"));
    ASSERT_TRUE(QDir().mkpath(target));
    TPdfDocument doc;
    // Beginning with a folder's name does not throw; the failure comes only at EndDoc, when the
    // finished file is put in place.
    doc.BeginDoc(target);
    doc.BeginPage(QSizeF(595, 842));
    DrawLine(doc, QStringLiteral("x"));
    EXPECT_THROW(doc.EndDoc(), EPdfDocumentError);
    // Nothing is left in the parent folder, and the target folder is untouched.
    EXPECT_EQ(FilesIn(dir.path()), QStringList());
    EXPECT_TRUE(QFileInfo(target).isDir());
}

// Output that the disk does not take (here a file size limit, as a full disk
// would) is an error with the file's own reason and its folder, not a word
// about pages, and leaves nothing behind.
// Writes a long document under a file size limit (as a full disk would
// refuse it) and ends the process with 3 and the error on stderr.
[[noreturn]] void WriteUnderASizeLimit(const QString& target)
{
    // Ignoring SIGXFSZ makes a write over the limit fail with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Sets soft and hard limits of 32 KiB for any file this process writes.
    const rlimit limit{32 * 1024, 32 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TPdfDocument doc;
    try {
        doc.BeginDoc(target);
        // 400 pages of 40 lines each go far past the limit.
        for (int page = 0; page < 400; ++page) {
            doc.BeginPage(QSizeF(595, 842));
            for (int line = 0; line < 40; ++line)
                DrawLine(doc, QStringLiteral("Line %1 of page %2 with some text").arg(line).arg(page));
        }
        doc.EndDoc();
    } catch (const EPdfDocumentError& e) {
        // The folder is counted after Abort, so the printed line carries the error text and the
        // number of files left, separated by |.
        doc.Abort();
        std::fprintf(stderr, "%s|%d\n", qPrintable(e.Message()), int(FilesIn(QFileInfo(target).absolutePath()).size()));
        // _Exit ends the child at once with code 3, without running destructors or exit handlers.
        std::_Exit(3);
    }
    std::_Exit(0);
}

// Output that the disk does not take is an error with the file's own reason
// and its folder, not a word about pages, and leaves nothing behind.
TEST(PdfDocument, AWriteTheDiskRefusesNamesTheReasonAndTheFolder)
{
    QTemporaryDir dir;
    // EXPECT_EXIT runs the writer in a child process, so the size limit never reaches the test
    // process. The pattern escapes | and expects zero files left.
    EXPECT_EXIT(WriteUnderASizeLimit(dir.filePath(QStringLiteral("x.pdf"))), testing::ExitedWithCode(3),
                QStringLiteral("Cannot write x.pdf in the folder %1: File too large\\|0").arg(dir.path()).toStdString());
}

TEST(PdfDocument, ANewFileGetsTheUsualPermissions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("perm.pdf"));
    // Under umask 022 the file must come out 0644, the mode of an ordinary new file, rather than a
    // narrower one.
    const mode_t saved = umask(022);
    TPdfDocument doc;
    doc.BeginDoc(file);
    doc.BeginPage(QSizeF(595, 842));
    doc.EndDoc();
    // The mask is restored before any check, so a failed check cannot leave it changed.
    umask(saved);
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(PdfDocument, AnUpdateWithInformationAloneKeepsTheFileWhole)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("info.pdf"));
    TPdfDocument doc;
    // Only the subject is set, and the document has no fields.
    doc.Info().Subject = QStringLiteral("Only a subject");
    doc.BeginDoc(file);
    for (int i = 0; i < 3; ++i) {
        doc.BeginPage(QSizeF(595, 842));
        DrawLine(doc, QStringLiteral("Page %1").arg(i + 1));
    }
    doc.EndDoc();
    QString report;
    EXPECT_TRUE(pdftools::QpdfCheck(file, &report)) << report.toStdString();
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Subject")), QStringLiteral("Only a subject"));
    // The producer entry is still Qt's own, while the subject is added.
    EXPECT_EQ(pdftools::PdfInfoValue(file, QStringLiteral("Producer")), QStringLiteral("Qt " QT_VERSION_STR));
    // Text on the last of the three pages is still found, so the pages survived the update.
    EXPECT_TRUE(pdftools::PdfText(file, 3, 3).contains(QStringLiteral("Page 3")));
}
