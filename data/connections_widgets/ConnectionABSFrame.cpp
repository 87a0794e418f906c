/*
 * Builds the settings panel of an Absolute Database connection and moves its values between the
 * controls and the connection. The constructor lays out the rows through the TConnectionFrame
 * helpers. WriteFrame fills the controls from the connection, and ReadFrame copies them back.
 */
#include "data/connections_widgets/ConnectionABSFrame.h"

#include "data/connections/abs/ConnectionABS.h"

#include <QCheckBox>
#include <QLineEdit>

TConnectionABSFrame::TConnectionABSFrame(TConnection& connection, QWidget* parent)
    : TConnectionFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionABSFrame"));
    // With no text, the heading reads "Database".
    AddHeading();
    // An empty caption gives no label, so the file edit and its button span the whole row under
    // the heading.
    FDatabaseName = AddBrowseEdit(QString(), QStringLiteral("eDatabaseName"), QStringLiteral("btnDatabaseName"), [this] {
        BrowseFileInto(FDatabaseName, QStringLiteral("Absolute Database Files (*.abs)|*.abs|All Files (*.*)|*.*"));
    });
    FPassword = AddPasswordEdit(QStringLiteral("&Password:"), QStringLiteral("ePassword"));
    FSavePassword = AddCheckBox(QStringLiteral("Save password"), QStringLiteral("cbSavePassword"));
}

void TConnectionABSFrame::WriteFrame()
{
    // The cast relies on CreateFrame, which picks this frame by the connection's class name, so
    // the connection is a TConnectionABS or a class derived from it.
    auto& c = static_cast<TConnectionABS&>(Connection());
    FDatabaseName->setText(c.DatabaseName());
    FPassword->setText(c.Password());
    FSavePassword->setChecked(c.SavePassword());
}

void TConnectionABSFrame::ReadFrame()
{
    auto& c = static_cast<TConnectionABS&>(Connection());
    c.SetDatabaseName(FDatabaseName->text());
    c.SetPassword(FPassword->text());
    c.SetSavePassword(FSavePassword->isChecked());
}
