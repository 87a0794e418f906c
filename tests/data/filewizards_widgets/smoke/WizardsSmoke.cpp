// Adds a table to a text or XML folder connection as a user does with
// "&Add": the frame asks for the file (answered with the file given here),
// the import wizard runs modally for real, and the table it made is
// printed: "TXT <delimiter code> <header> <field:type:size>..." or
// "XML <root> <record> <field:type:size>...", "CANCEL" when cancelled.
// Driven from outside by wizards-smoke.sh under a real X server.
//
//   file_wizards_smoke txt|xml <file>

#include "data/connections/txt/ConnectionTXT.h"
#include "data/connections/xml/ConnectionXML.h"
#include "data/connections_widgets/ConnectionTXTFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/connections_widgets/ConnectionXMLFrame.h"
#include "engine/widgets/DialogProvider.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

// Qt's dialogs, except that the file to open is the one given.
class TGivenFileProvider : public TQtDialogProvider
{
public:
    explicit TGivenFileProvider(QString file) : FFile(std::move(file)) {}
    bool OpenFileNames(const TFileDialogOptions&, QStringList& files) override
    {
        files = QStringList{FFile};
        return true;
    }

private:
    QString FFile;
};

QString FieldsText(const TTxtFields& fields)
{
    QStringList parts;
    for (int i = 0; i < fields.Count(); ++i)
        parts << QStringLiteral("%1:%2:%3")
                     .arg(fields.GetItem(i)->FieldName())
                     .arg(int(fields.GetItem(i)->DataType()))
                     .arg(fields.GetItem(i)->Size());
    return parts.join(u' ');
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const bool xml = qstrcmp(argv[1], "xml") == 0;
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    InstallConnectionWidgets();
    TGivenFileProvider provider(file);
    DialogProviderScope scope(&provider);
    TConnectionTXT txt;
    TConnectionXML xmlConnection;
    TFileSqlConnection& connection = xml ? static_cast<TFileSqlConnection&>(xmlConnection) : txt;
    connection.SetDatabase(QFileInfo(file).absolutePath());
    std::unique_ptr<TConnectionFrame> frame(CreateFrame(connection));
    auto* tables = static_cast<TFileTablesFrame*>(frame.get());
    tables->WriteFrame();
    frame->show();
    int exitCode = 1;
    QTimer::singleShot(0, [&] {
        tables->AddTable();
        QString out = QStringLiteral("CANCEL");
        if (xml && xmlConnection.Tables()->Count() == 1) {
            const TXmlTable* t = xmlConnection.Tables()->GetItem(0);
            out = QStringLiteral("XML %1 %2 %3").arg(t->Root(), t->RecordNode(), FieldsText(*t->Fields()));
        } else if (!xml && txt.Tables()->Count() == 1) {
            const TTxtTable* t = txt.Tables()->GetItem(0);
            out = QStringLiteral("TXT %1 %2 %3")
                      .arg(int(t->Delimiter().unicode()))
                      .arg((t->Options() & tfoHeader) ? 1 : 0)
                      .arg(FieldsText(*t->Fields()));
        }
        std::printf("%s\n", qPrintable(out));
        std::fflush(stdout);
        exitCode = 0;
        app.quit();
    });
    app.exec();
    return exitCode;
}
