// btrvtool: makes Btrieve files and DDF dictionaries from a text definition
// (BtrvDefinition.h) and prints tables.
//
//   btrvtool create <definition file> [folder]   folder: the definition's own by default
//   btrvtool dump <folder> <table>                a table of the folder's dictionary
//   btrvtool dump <file>                          a file without a dictionary

#include "data/btrieve/BtrieveApi.h"
#include "data/btrieve/BtrvDefinition.h"
#include "platform/core/Exceptions.h"
#include "platform/values/CodePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr, "Usage: btrvtool create <definition file> [folder]\n"
                         "       btrvtool dump <folder> <table>\n"
                         "       btrvtool dump <file>\n");
    return 2;
}

int Run(const QStringList& args)
{
    if (args.size() >= 3 && args[1] == QLatin1String("create")) {
        QFile file(args[2]);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "btrvtool: cannot read %s\n", qPrintable(args[2]));
            return 1;
        }
        const QString folder = args.size() >= 4 ? args[3] : QFileInfo(args[2]).absolutePath();
        const TBtrvDefinitionResult result = CreateFromDefinition(QString::fromUtf8(file.readAll()), folder);
        for (const QString& f : result.Files)
            std::printf("created %s\n", qPrintable(f));
        std::printf("%d records\n", result.Records);
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("dump")) {
        const QString folder = args.size() >= 4 ? args[2] : QFileInfo(args[2]).absolutePath();
        const QString table = args.size() >= 4 ? args[3] : QFileInfo(args[2]).fileName();
        for (const QString& line : DumpTable(folder, table))
            std::printf("%s\n", line.toUtf8().constData());
        return 0;
    }
    return Usage();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InitCodePageFromEnvironment();
    int code = 1;
    try {
        code = Run(app.arguments());
    } catch (const Exception& e) {
        std::fprintf(stderr, "btrvtool: %s\n", e.what());
    }
    ShutdownBtrieve();
    return code;
}
