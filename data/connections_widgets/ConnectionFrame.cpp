/*
 * Holds the registry of settings frames, keyed by connection class name, and the base panel every
 * connection kind builds on. CreateFrame walks the connection's class chain to find a factory. The
 * base class owns a two-column grid and a running row counter, FRow. Each Add helper places its
 * control on the next row: labels go in column 0 and controls in column 1. A control added without
 * a caption spans both columns. Labels are named after their control plus "Label", and LabelOf
 * depends on that naming. ListFromServer ties ReadFrame, Connect and Disconnect together to fill a
 * drop-down list.
 */
#include "data/connections_widgets/ConnectionFrame.h"

#include "data/connections/Connection.h"
#include "platform/classes/Strings.h"
#include "data/connections_widgets/DropDownComboBox.h"
#include "engine/base/ExceptionBoundary.h"
#include "engine/widgets/DialogProvider.h"
#include "platform/values/FormatSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QHash<QString, TConnectionFrameFactory>& FrameFactories()
{
    // A function-local static is built on first use, so registrations made from any static
    // initializer find the table ready.
    static QHash<QString, TConnectionFrameFactory> factories;
    return factories;
}
} // namespace

void RegisterConnectionFrame(const QString& connectionClassName, TConnectionFrameFactory factory)
{
    FrameFactories().insert(connectionClassName, std::move(factory));
}

TConnectionFrame* CreateFrame(TConnection& connection)
{
    // The walk runs from the connection's own class up through its parents, and the first
    // registered name wins. A kind with no frame of its own gets the frame of the nearest ancestor
    // that has one.
    for (const ClassInfo* info = &connection.ClassType(); info; info = info->Parent()) {
        auto it = FrameFactories().constFind(info->Name());
        if (it != FrameFactories().constEnd())
            return (*it)(connection);
    }
    return nullptr;
}

TConnectionFrame::TConnectionFrame(TConnection& connection, QWidget* parent)
    : QWidget(parent), FConnection(connection), FGrid(new QGridLayout(this))
{
    // Column 1, the controls, takes all extra width; the label column stays as narrow as its
    // widest label.
    FGrid->setColumnStretch(1, 1);
    // Rows keep to the top of the host panel.
    FGrid->setRowStretch(64, 1);
}

void TConnectionFrame::AddRow(const QString& caption, QWidget* control, Qt::Alignment alignment)
{
    // Without a label the control takes the whole row under the heading.
    if (caption.isEmpty()) {
        FGrid->addWidget(control, FRow++, 0, 1, 2, alignment);
        return;
    }
    auto* label = new QLabel(caption, this);
    // The buddy makes the caption's "&" mnemonic move focus to the control.
    label->setBuddy(control);
    // LabelOf finds the label again through this name.
    label->setObjectName(control->objectName() + QStringLiteral("Label"));
    FGrid->addWidget(label, FRow, 0);
    FGrid->addWidget(control, FRow++, 1, alignment);
}

void TConnectionFrame::AddRow(QWidget* leading, QWidget* control)
{
    FGrid->addWidget(leading, FRow, 0);
    FGrid->addWidget(control, FRow++, 1);
}

QLabel* TConnectionFrame::LabelOf(QWidget* control) const
{
    return findChild<QLabel*>(control->objectName() + QStringLiteral("Label"));
}

QLabel* TConnectionFrame::AddHeading(const QString& text)
{
    auto* heading = new QLabel(text, this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    FGrid->addWidget(heading, FRow++, 0, 1, 2);
    return heading;
}

QLineEdit* TConnectionFrame::AddEdit(const QString& caption, const QString& name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    AddRow(caption, edit);
    return edit;
}

QLineEdit* TConnectionFrame::AddPasswordEdit(const QString& caption, const QString& name)
{
    QLineEdit* edit = AddEdit(caption, name);
    edit->setEchoMode(QLineEdit::Password);
    // The style sheet sets the mask character to code point 42, replacing the style's default.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

QLineEdit* TConnectionFrame::AddBrowseEdit(const QString& caption, const QString& name, const QString& buttonName,
                                           std::function<void()> browse)
{
    auto* row = new QWidget(this);
    // The edit and the "..." button share an inner row widget with zero margins, and AddRow places
    // that widget.
    row->setObjectName(name + QStringLiteral("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    edit->setObjectName(name);
    auto* button = new QPushButton(QStringLiteral("..."), row);
    button->setObjectName(buttonName);
    // The button width is the text's width plus 24 pixels of padding, so it stays small beside the
    // stretching edit.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    layout->addWidget(edit);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, GuardedSlot([browse = std::move(browse)] { browse(); }));
    AddRow(caption, row);
    // AddRow labelled the container, so the label's buddy and name are moved to the edit. The
    // mnemonic then focuses the edit, and LabelOf(edit) finds the label. With an empty caption
    // there is no label, and this step is skipped.
    if (QLabel* label = LabelOf(row)) {
        label->setBuddy(edit);
        label->setObjectName(name + QStringLiteral("Label"));
    }
    return edit;
}

TDropDownComboBox* TConnectionFrame::AddComboBox(const QString& caption, const QString& name, bool editable)
{
    auto* combo = new TDropDownComboBox(this);
    combo->setObjectName(name);
    combo->setEditable(editable);
    AddRow(caption, combo);
    return combo;
}

QCheckBox* TConnectionFrame::AddCheckBox(const QString& caption, const QString& name)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    // A check box carries its own caption, so it sits unlabelled in the control column, lined up
    // under the edits.
    FGrid->addWidget(box, FRow++, 1);
    return box;
}

void TConnectionFrame::BrowseFileInto(QLineEdit* edit, const QString& filter)
{
    TFileDialogOptions options;
    options.Filter = filter;
    options.FileName = edit->text();
    QString fileName;
    // When the dialog is cancelled, the edit keeps its text.
    if (DialogProvider().OpenFileName(options, fileName))
        edit->setText(fileName);
}

void TConnectionFrame::ListFromServer(TDropDownComboBox* combo, const std::function<void(TStrings&)>& list)
{
    // Clearing first means a failure leaves an empty list rather than a stale one.
    combo->SetItems({});
    // The controls are copied into the connection first, so it connects with the values typed now.
    // A bad value, such as a non-numeric port, raises here, before any connect.
    ReadFrame();
    FConnection.Connect();
    TStringList names;
    try {
        list(names);
    } catch (...) {
        FConnection.Disconnect();
        throw;
    }
    FConnection.Disconnect();
    QStringList items;
    // The TStringList is copied into a QStringList, the form SetItems takes.
    for (int i = 0; i < names.Count(); ++i)
        items << names[i];
    combo->SetItems(items);
}

int TConnectionFrame::PortOf(const QLineEdit* edit)
{
    // StrToInt raises EConvertError for non-numeric text, for example "33o6".
    return StrToInt(edit->text());
}
