// End-to-end benchmark of the batch export: the sales report (sales.lm) over
// generated sales tables, beside the output floor that draws the same lines
// straight onto Qt's PDF writer. Prints wall time, pages and peak memory of
// both and their ratio.
//
// usage: bench_batch [rows...]        (default: 10000 100000 1000000)
//        bench_batch caption [megabytes] (default: 10): a report of one label
//        whose caption is that long (one word, words with blanks; on one line
//        and word-wrapped)
// The work folder is $LM_BENCH_DIR or a folder under the system's temp folder.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <vector>

extern char** environ;

namespace {

struct TMeasure
{
    bool Ok = false;
    double Seconds = 0;
    long PeakKb = 0;
    int Pages = 0;
};

// Runs a program to its end; wall time and the child's peak resident memory.
TMeasure RunMeasured(const QString& program, const QStringList& args)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    TMeasure m;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return m;
    int status = 0;
    struct rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0)
        return m;
    m.Seconds = timer.nsecsElapsed() / 1e9;
    m.PeakKb = usage.ru_maxrss;
    m.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

int PdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(60000))
        return -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

bool MakeData(const QString& folder, int rows)
{
    const QString db = folder + QStringLiteral("/sales.db");
    if (QFile::exists(db))
        return true;
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(LM_GEN_DATA), QString::number(rows), db});
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

void Print(const char* name, const TMeasure& m)
{
    std::printf("  %-8s %8.2f s  %6d pages  %7.1f MB%s\n", name, m.Seconds, m.Pages, m.PeakKb / 1024.0,
                m.Ok ? "" : "  (failed)");
}

// A report of one label on a header band with the given caption.
bool WriteCaptionReport(const QString& file, const QByteArray& caption, bool wrap)
{
    QByteArray text;
    const auto line = [&](const QByteArray& l) { text += l + "\r\n"; };
    line("object Report: TLumariReport");
    line("  Variables = <>");
    line("  Page.Strings = (");
    line("    'object Form1: TForm'");
    line("    '  object vxrPage1: TvxrPage'");
    line("    '    PageSettings.PageSize = psA4'");
    line("    '    object PageHeader: TvxrBand'");
    line("    '      Top = 0'");
    line("    '      MMHeight = 2500'");
    line("    '      BandType = btHeader'");
    line("    '      object Big: TvxrLabel'");
    line("    '        MMLeft = 100'");
    line("    '        MMTop = 22'");
    line("    '        MMWidth = 1900'");
    line("    '        MMHeight = 2400'");
    line(wrap ? "    '        AutoSize = False'" : "    '        AutoSize = True'");
    line(wrap ? "    '        WordWrap = True'" : "    '        WordWrap = False'");
    line("    '        Caption = ''" + caption + "'''");
    line("    '        Font.Name = ''Liberation Sans'''");
    line("    '        Font.Size = 10'");
    line("    '      end'");
    line("    '    end'");
    line("    '  end'");
    line("    'end')");
    line("  Code.Strings = (");
    line("    'begin'");
    line("    'end.')");
    line("  DebugMode = False");
    line("  Queries = <>");
    line("  MemTables = <>");
    line("end");
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

int RunCaptionBench(const QString& root, double megabytes)
{
    const qsizetype size = qsizetype(megabytes * 1024 * 1024);
    QDir().mkpath(root);
    const QString pdf = root + QStringLiteral("/caption.pdf");
    const QString report = root + QStringLiteral("/caption.lm");
    const auto run = [&](const QByteArray& caption, bool wrap) {
        if (!WriteCaptionReport(report, caption, wrap))
            return TMeasure{};
        TMeasure m = RunMeasured(QStringLiteral(LM_DESIGNER_EXE),
                                 {QStringLiteral("/lm=") + report, QStringLiteral("/pdf=") + pdf});
        m.Pages = PdfPages(pdf);
        return m;
    };
    const QByteArray word(size, 'x');
    QByteArray words;
    words.reserve(size + 32);
    while (words.size() < size)
        words += "lorem ipsum dolor sit amet ";
    words.truncate(size);
    std::printf("A label caption of %.1f MB in the batch export: peak memory, and what it adds to a short "
                "caption's run as a multiple of the caption\n", megabytes);
    const TMeasure base = run("Short caption", false);
    Print("short", base);
    struct TCase
    {
        const char* Name;
        const QByteArray* Caption;
        bool Wrap;
    };
    // "wrap": word-wrapped in the label's box instead of one auto-sized line.
    for (const TCase& c : {TCase{"word", &word, false}, TCase{"words", &words, false},
                           TCase{"word wrap", &word, true}, TCase{"wordswrap", &words, true}}) {
        const TMeasure m = run(*c.Caption, c.Wrap);
        std::printf("  %-9s %7.2f s  %7.1f MB  %5.1f x the caption\n", c.Name, m.Seconds, m.PeakKb / 1024.0,
                    (m.PeakKb - base.PeakKb) * 1024.0 / double(size));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;   // both programs get the private runtime folder Qt wants
    if (runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QString root = qEnvironmentVariable("LM_BENCH_DIR");
    if (root.isEmpty())
        root = QDir::temp().filePath(QStringLiteral("lm-bench-batch"));
    if (argc > 1 && qstrcmp(argv[1], "caption") == 0)
        return RunCaptionBench(root + QStringLiteral("/caption"),
                               argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 10.0);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};

    std::printf("Batch export of the sales report against the output floor\n");
    for (int rows : sizes) {
        const QString folder = root + QStringLiteral("/rows%1").arg(rows);
        QDir().mkpath(folder);
        if (!MakeData(folder, rows)) {
            std::printf("%d rows: cannot make the sales table\n", rows);
            return 1;
        }
        const QString report = folder + QStringLiteral("/sales.lm");
        QFile::remove(report);
        QFile::copy(QStringLiteral(LM_SALES_REPORT), report);
        const QString ourPdf = folder + QStringLiteral("/batch.pdf");
        const QString floorPdf = folder + QStringLiteral("/floor.pdf");

        TMeasure ours = RunMeasured(QStringLiteral(LM_DESIGNER_EXE),
                                    {QStringLiteral("/lm=") + report, QStringLiteral("/pdf=") + ourPdf});
        ours.Pages = PdfPages(ourPdf);
        TMeasure floor = RunMeasured(QStringLiteral(LM_LIMIT_EXE), {folder + QStringLiteral("/sales.db"), floorPdf});
        floor.Pages = PdfPages(floorPdf);

        std::printf("%d rows:\n", rows);
        Print("batch", ours);
        Print("floor", floor);
        if (floor.Seconds > 0)
            std::printf("  ratio    %8.2f x time  %6.2f x memory\n", ours.Seconds / floor.Seconds,
                        floor.PeakKb > 0 ? double(ours.PeakKb) / floor.PeakKb : 0.0);
    }
    return 0;
}
