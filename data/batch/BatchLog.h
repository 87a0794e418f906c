#pragma once
// The batch log "lumarireports.log" beside the program: text in the stored
// code page with CR LF line ends, appended to. Each line reaches the disk
// when it is written, so a run that dies keeps what it logged. A line is
// one entry: control characters in it (a CR or LF that came with a
// command-line value) are written as "#13", "#10", so no text from outside
// can add lines of its own.

#include <QFile>
#include <QString>

class TBatchLog
{
public:
    TBatchLog() = default;
    ~TBatchLog() { Close(); }
    TBatchLog(const TBatchLog&) = delete;
    TBatchLog& operator=(const TBatchLog&) = delete;

    // Opens (appends to or creates) the file; false when it cannot be
    // written, with the reason in ErrorString.
    bool Open(const QString& fileName);
    bool IsOpen() const { return FFile.isOpen(); }
    // The file's descriptor while open (for the notice of a signal), else -1.
    int Handle() const { return FFile.isOpen() ? FFile.handle() : -1; }
    QString ErrorString() const { return FError.isEmpty() ? FFile.errorString() : FError; }
    // Writes one line; a failing write (a full disk) closes the log and
    // returns false, once, with the reason in ErrorString. The file then
    // keeps what it held before the line (no piece of it), and a log this
    // run created that holds nothing is removed.
    bool Write(const QString& line);
    void Close();

private:
    QFile FFile;
    QString FError;
    bool FCreated = false;   // the file did not exist before Open
};

// The text with its control characters written as "#<code>" ("#13").
QString EscapeControlCharacters(const QString& text);

// Longest piece of outside input an error line repeats.
inline constexpr int MaxQuotedInput = 300;
// The line with every quoted piece (between double quotes, or from an
// unclosed quote to the end) longer than MaxQuotedInput cut to that length
// and "...", and the whole line cut at four times that: an error about a
// huge input names it without repeating it.
QString CutQuotedInput(const QString& line);

// Name of the batch log in the program's folder.
QString BatchLogFileName();
// The first line of a run: "Report " and the date and time in the locale's
// short date and long time formats.
QString BatchLogHeader();
