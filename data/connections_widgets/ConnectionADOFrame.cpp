/*
 * Builds the settings panel of an ADO connection: a single connection-string edit, plus a Define
 * button. Define opens the ODBC source dialog, seeded with the edit's text. WriteFrame and
 * ReadFrame move the string between the edit and the connection through Ado().
 */
#include "data/connections_widgets/ConnectionADOFrame.h"

#include "data/connections/ado/ConnectionADO.h"
#include "data/connections_widgets/OdbcSourceDialog.h"
#include "engine/base/ExceptionBoundary.h"
#include "engine/widgets/ModalRunner.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TConnectionADOFrame::TConnectionADOFrame(TConnection& connection, QWidget* parent)
    : TConnectionFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionADOFrame"));
    AddHeading(QStringLiteral("Connection String"));
    FConnectionString = AddEdit(QString(), QStringLiteral("eConnectionString"));
    // The button is not made by a helper, so it is built here and placed on a row of its own,
    // aligned right.
    FDefine = new QPushButton(QStringLiteral("De&fine"), this);
    FDefine->setObjectName(QStringLiteral("btnDefine"));
    AddRow(QString(), FDefine, Qt::AlignRight);
    connect(FDefine, &QPushButton::clicked, this, GuardedSlot([this] { btnDefineClick(); }));
}

TConnectionADO& TConnectionADOFrame::Ado() const
{
    // This is the one place the connection is cast. The cast holds because CreateFrame chose this
    // frame by the connection's class name.
    return static_cast<TConnectionADO&>(Connection());
}

void TConnectionADOFrame::WriteFrame()
{
    FConnectionString->setText(Ado().ConnectionStringText());
}

void TConnectionADOFrame::ReadFrame()
{
    Ado().SetConnectionStringText(FConnectionString->text());
}

void TConnectionADOFrame::btnDefineClick()
{
    // The dialog takes the frame's window as its parent. It starts from whatever is typed in the
    // edit, not from the connection's stored string.
    TOdbcSourceDialog dialog(window());
    dialog.SetConnectionString(FConnectionString->text());
    // The edit changes only when the dialog is accepted and returns a different string.
    // Cancelling, or accepting the same string, leaves it as it was.
    if (RunModal(dialog) == QDialog::Accepted && dialog.ConnectionString() != FConnectionString->text())
        FConnectionString->setText(dialog.ConnectionString());
}
