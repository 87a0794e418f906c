/*
 * Builds the settings panel of an Excel or Access file connection: a file name with a browse
 * button and a read-only check box. WriteFrame and ReadFrame move both values between the controls
 * and the connection.
 */
#include "data/connections_widgets/ConnectionMDBXLSFrame.h"

#include "data/connections/ado/ConnectionMDBXLS.h"

#include <QCheckBox>
#include <QLineEdit>

TConnectionMDBXLSFrame::TConnectionMDBXLSFrame(TConnection& connection, QWidget* parent)
    : TConnectionFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionMDBXLSFrame"));
    // The heading names the setting, so the browse edit below it has no caption and spans the
    // whole row.
    AddHeading(QStringLiteral("Filename"));
    FFileName = AddBrowseEdit(QString(), QStringLiteral("eFileName"), QStringLiteral("btnDatabaseName"), [this] {
        // The filter lists only .xls, .xlsx and .mdb files.
        BrowseFileInto(FFileName, QStringLiteral("All Files (*.xls;*.xlsx;*.mdb)|*.xls;*.xlsx;*.mdb"));
    });
    FReadOnly = AddCheckBox(QStringLiteral("Read only (does not lock Excel file)"), QStringLiteral("eReadOnly"));
}

void TConnectionMDBXLSFrame::WriteFrame()
{
    auto& c = static_cast<TConnectionMDBXLS&>(Connection());
    FFileName->setText(c.FileName());
    FReadOnly->setChecked(c.ReadOnly());
}

void TConnectionMDBXLSFrame::ReadFrame()
{
    // The cast holds because CreateFrame chose this frame by the connection's class name.
    auto& c = static_cast<TConnectionMDBXLS&>(Connection());
    c.SetFileName(FFileName->text());
    c.SetReadOnly(FReadOnly->isChecked());
}
