#pragma once
// The application object of the programs: a QApplication whose event
// delivery ends in the exception boundary, as a last safety net for a
// handler that did not guard itself (the silent abort is swallowed, any
// other failure goes to the error box, and the event loop goes on). Our own
// slots and event handlers still run their bodies through Guarded
// (engine/base/ExceptionBoundary.h): Qt's own frames are not meant to be
// unwound.

#include <QApplication>

class TvxApplication : public QApplication
{
    Q_OBJECT

public:
    TvxApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
