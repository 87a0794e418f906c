#pragma once
// TConnectionFrame: the settings frame of a connection kind, a panel the
// dataset dialog hosts. It is linked to one connection: WriteFrame shows the
// connection's settings in the controls, ReadFrame copies the controls back
// (raising, for example, EConvertError for a port that is no number).
// Passwords show in plain text.
//
// Frames are registered by the class name of their connection kind, one
// line each (InstallConnectionWidgets does it for every kind):
//
//     RegisterConnectionFrame<TConnectionMySQLFrame>(QStringLiteral("TConnectionMySQL"));
//
// A frame class takes (TConnection&, QWidget* parent) in its constructor.

#include <QWidget>

#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TConnection;
class TDropDownComboBox;

class TConnectionFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TConnectionFrame(TConnection& connection, QWidget* parent = nullptr);

    TConnection& Connection() const { return FConnection; }
    // Connection -> controls.
    virtual void WriteFrame() = 0;
    // Controls -> connection.
    virtual void ReadFrame() = 0;

protected:
    // The heading above the settings ("Database").
    QLabel* AddHeading(const QString& text = QStringLiteral("Database"));
    // A labelled edit on a row of its own; an empty caption gives no label.
    QLineEdit* AddEdit(const QString& caption, const QString& name);
    // An edit whose text shows as "*".
    QLineEdit* AddPasswordEdit(const QString& caption, const QString& name);
    // An edit with a "..." button that runs Browse.
    QLineEdit* AddBrowseEdit(const QString& caption, const QString& name, const QString& buttonName,
                             std::function<void()> browse);
    TDropDownComboBox* AddComboBox(const QString& caption, const QString& name, bool editable);
    QCheckBox* AddCheckBox(const QString& caption, const QString& name);
    // Any control on a row of its own, labelled when a caption is given.
    void AddRow(const QString& caption, QWidget* control, Qt::Alignment alignment = {});
    // A control with a leading control of its own in the label column (a
    // radio button that chooses it).
    void AddRow(QWidget* leading, QWidget* control);
    // The label of a control added before (nullptr when it has none).
    QLabel* LabelOf(QWidget* control) const;

    // Asks for a file to open through the dialog provider, starting at the
    // edit's file; a chosen file goes into the edit.
    void BrowseFileInto(QLineEdit* edit, const QString& filter);
    // Clears the combo's list, reads the frame into the connection, connects,
    // fills the list through List and disconnects (after a failure too).
    void ListFromServer(TDropDownComboBox* combo, const std::function<void(class TStrings&)>& list);
    // The edit's text as a port number; EConvertError when it is none.
    static int PortOf(const QLineEdit* edit);

private:
    TConnection& FConnection;
    QGridLayout* FGrid;
    int FRow = 0;
};

using TConnectionFrameFactory = std::function<TConnectionFrame*(TConnection& connection)>;

// Registers the frame of a connection kind by the kind's class name (a
// second registration for a name replaces the first).
void RegisterConnectionFrame(const QString& connectionClassName, TConnectionFrameFactory factory);
template <typename Frame>
void RegisterConnectionFrame(const QString& connectionClassName)
{
    RegisterConnectionFrame(connectionClassName, [](TConnection& connection) { return new Frame(connection); });
}

// A new settings frame linked to the connection, without parent: the frame
// registered for its class (or, failing that, for the nearest class it
// derives from); nullptr when none is.
TConnectionFrame* CreateFrame(TConnection& connection);
