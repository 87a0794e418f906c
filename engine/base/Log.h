#pragma once
// The process-wide text log. Disabled and without a file until an embedding
// program sets both; each line is appended to the file (opened and closed per
// line) as "time;category;text", the time formatted with DateFormat.

#include "platform/values/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <utility>

class TvxLog
{
public:
    TvxLog() = default;
    TvxLog(const TvxLog&) = delete;
    TvxLog& operator=(const TvxLog&) = delete;

    bool Enabled() const { return Read(FEnabled); }
    void SetEnabled(bool value) { Write(FEnabled, value); }
    QString FileName() const { return Read(FFileName); }
    void SetFileName(const QString& value) { Write(FFileName, value); }
    // Categories written; empty means every category.
    QStringList Categories() const { return Read(FCategories); }
    void SetCategories(const QStringList& value) { Write(FCategories, value); }
    QString DateFormat() const { return Read(FDateFormat); }
    void SetDateFormat(const QString& value) { Write(FDateFormat, value); }
    // Lines below this level are not written.
    int Level() const { return Read(FLevel); }
    void SetLevel(int value) { Write(FLevel, value); }
    // Where the time stamp comes from (tests pin it); nullptr: the clock.
    void SetClock(std::function<TDateTime()> clock) { Write(FClock, std::move(clock)); }

    void Log(const QString& category, const QString& text) { LogLevel(category, text, 0); }
    // Writes the line when enabled, when the category passes (it is empty,
    // Categories is empty, or Categories holds it regardless of case) and
    // when level >= Level. Raises EInOutError when the file cannot be
    // written; the file is closed first.
    void LogLevel(const QString& category, const QString& text, int level);

private:
    mutable std::mutex FLock;   // serialises every write of the process
    bool FEnabled = false;
    QString FFileName;
    QStringList FCategories;
    QString FDateFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    int FLevel = 0;
    std::function<TDateTime()> FClock;

    bool Passes(const QString& category, int level) const;
    // A setting read or written under the lock, as a write may be running.
    template <typename T>
    T Read(const T& setting) const
    {
        std::lock_guard lock(FLock);
        return setting;
    }
    template <typename T>
    void Write(T& setting, T value)
    {
        std::lock_guard lock(FLock);
        setting = std::move(value);
    }
};

// The process's log, created on first use (safe from any thread).
TvxLog& GetLog();

// Notices of a run that do not end it (a picture that cannot be drawn): each
// goes to the log under "vxReport" and to the notice sink, which writes to
// standard error unless a program sets its own (the batch export adds them to
// its log too).
void RunNotice(const QString& text);
// A notice an object gives at most once a run (one on a band that prints
// every record would repeat it): the first through RunNotice, later ones
// to the log only. Said is the object's own flag.
void RunNoticeOnce(bool& said, const QString& text);
using TRunNoticeSink = std::function<void(const QString& text)>;
// Sets the sink (nullptr: standard error) and returns the one set before.
TRunNoticeSink SetRunNoticeSink(TRunNoticeSink sink);
