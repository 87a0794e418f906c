/*
 * Builds the settings panel of a BDE connection: one edit whose browse button picks a folder
 * rather than a file. WriteFrame and ReadFrame copy the database name between that edit and the
 * connection.
 */
#include "data/connections_widgets/ConnectionBDEFrame.h"

#include "data/connections/bde/ConnectionBDE.h"
#include "engine/widgets/DialogProvider.h"

#include <QLineEdit>

TConnectionBDEFrame::TConnectionBDEFrame(TConnection& connection, QWidget* parent)
    : TConnectionFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionBDEFrame"));
    AddHeading();
    FDatabaseName = AddBrowseEdit(QString(), QStringLiteral("eDatabaseName"), QStringLiteral("btnDatabaseName"),
                                  [this] { btnDatabaseNameClick(); });
}

void TConnectionBDEFrame::WriteFrame()
{
    FDatabaseName->setText(static_cast<TConnectionBDE&>(Connection()).DatabaseName());
}

void TConnectionBDEFrame::ReadFrame()
{
    static_cast<TConnectionBDE&>(Connection()).SetDatabaseName(FDatabaseName->text());
}

void TConnectionBDEFrame::btnDatabaseNameClick()
{
    // The edit's text is preset in Folder, so Folder is still meaningful if the provider leaves it
    // alone. The edit is overwritten only when SelectFolder reports a choice.
    QString folder = FDatabaseName->text();
    if (DialogProvider().SelectFolder(QStringLiteral("Set DatabaseName"), FDatabaseName->text(), folder))
        FDatabaseName->setText(folder);
}
