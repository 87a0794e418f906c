#pragma once
// The process-wide text log. Disabled and without a file until an embedding
// program sets both; each line is appended to the file (opened and closed per
// line) as "time;category;text", the time formatted with DateFormat.

#include "platform/values/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class TvxLog
{
public:
    TvxLog() = default;
    TvxLog(const TvxLog&) = delete;
    TvxLog& operator=(const TvxLog&) = delete;

    bool Enabled() const;
    void SetEnabled(bool value);
    QString FileName() const;
    void SetFileName(const QString& value);
    // Categories written; empty means every category.
    QStringList Categories() const;
    void SetCategories(const QStringList& value);
    QString DateFormat() const;
    void SetDateFormat(const QString& value);
    // Lines below this level are not written.
    int Level() const;
    void SetLevel(int value);
    // Where the time stamp comes from (tests pin it); nullptr: the clock.
    void SetClock(std::function<TDateTime()> clock);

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
};

// The process's log, created on first use (safe from any thread).
TvxLog& GetLog();
