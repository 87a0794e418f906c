#pragma once
// The window a long run shows over the viewer: the pages made so far and
// Cancel. The page store reports each new page (PagesStarted); between
// pages the program repaints and answers its windows, so a run of many
// thousand pages is no frozen window. Cancel (the button, Esc, closing the
// window) ends the run at its next page, silently (EAbort). A script that
// runs long between pages lets the windows repaint too.

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

class QLabel;
class QPushButton;
class TObject;
class TvxPrinter;

class TRunProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TRunProgress(QWidget* parent);

    QLabel* PagesLabel() const { return FPagesLabel; }
    QPushButton* CancelButton() const { return FCancel; }
    bool Cancelled() const { return FCancelled; }

    // A new page was started (pages: how many there are now). Shows the
    // window once the run has lasted a moment, lets pending events run now
    // and then, and raises EAbort once the user cancelled.
    void PagesStarted(int pages);

    // How long a run goes before the window shows, and how often the events
    // run while it goes (milliseconds).
    static constexpr int ShowAfter = 400;
    static constexpr int EventsEvery = 50;

public:
    void reject() override;

private:
    QLabel* FPagesLabel;
    QPushButton* FCancel;
    QElapsedTimer FRunTime;
    qint64 FLastEvents = 0;
    bool FCancelled = false;
};

// Reports a page store's new pages to a progress window for the life of
// the scope; the store's page handler before it comes back at the end.
class TRunProgressScope
{
public:
    TRunProgressScope(TvxPrinter& pages, QWidget* parent);
    ~TRunProgressScope();
    TRunProgressScope(const TRunProgressScope&) = delete;
    TRunProgressScope& operator=(const TRunProgressScope&) = delete;

private:
    TvxPrinter& FPages;
    std::function<void(TObject*)> FSaved;
    void (*FSavedHeartbeat)();
    TRunProgress FWindow;
};
