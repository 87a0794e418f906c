// Shows the Pervasive settings frame in a dialog titled "Pervasive" and, once
// the dialog is closed, prints what the frame gives back: "<mode> <database>"
// with mode "STRING" or "DSN". Driven from outside by pervasive-smoke.sh
// under a real X server.

#include "data/connections/pervasive/ConnectionPSQL.h"
#include "data/connections_widgets/ConnectionFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallConnectionWidgets();
    TConnectionPSQL connection;
    connection.SetDatabaseName(QStringLiteral("DEMODATA"));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Pervasive"));
    auto* layout = new QVBoxLayout(&dialog);
    std::unique_ptr<TConnectionFrame> frame(CreateFrame(connection));
    if (!frame)
        return 1;
    layout->addWidget(frame.get());
    dialog.resize(590, 266);
    frame->WriteFrame();
    dialog.exec();
    frame->ReadFrame();
    std::printf("%s %s\n", connection.UseConnectionString() ? "STRING" : "DSN", qPrintable(connection.DatabaseName()));
    return 0;
}
