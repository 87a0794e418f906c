// Shows the login prompt as a connection does when its password is not
// saved, and prints the answer: "OK <user name> <password>" or "CANCEL".
// Driven from outside by login-smoke.sh under a real X server.

#include "data/connections/LoginPrompt.h"
#include "data/connections_widgets/ConnectionWidgets.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallConnectionWidgets();
    int exitCode = 1;
    QTimer::singleShot(0, [&] {
        QString user = QStringLiteral("clerk"), password;
        if (!CanShowLoginPrompt())
            std::puts("NO DISPLAY");
        else if (ShowLoginPrompt(user, password, true, true))
            std::printf("OK %s %s\n", qPrintable(user), qPrintable(password)), exitCode = 0;
        else
            std::puts("CANCEL"), exitCode = 0;
        std::fflush(stdout);
        app.quit();
    });
    app.exec();
    return exitCode;
}
