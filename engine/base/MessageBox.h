#pragma once
// The message helpers every part uses to show errors, information, warnings
// and questions. They all go through one replaceable presenter: the window
// target installs one that shows the message box form; without it (or when
// nobody can see a window) the message goes to standard error and the box
// answers as its default button would. Tests install a scripted presenter.

#include <QString>

#include <vector>

// Modal results of dialogs.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;

// Button sets of the message box.
enum TMessageButtons : int { mbsOk = 0, mbsOkCancel = 1, mbsYesNo = 2, mbsYesNoCancel = 3, mbsYesNoCancelAll = 4 };
// Icon kinds of the message box.
enum TMessageIcon : int { miQuestion = 0, miWarning = 1, miError = 2, miInformation = 3 };

// One button of a set: caption, result, whether Enter (default) or Esc
// (cancel) chooses it.
struct TMessageButton
{
    QString Caption;
    TModalResult Result;
    bool IsDefault;
    bool IsCancel;
};

// The buttons of a set, left to right; an unknown set shows the OK set.
std::vector<TMessageButton> MessageButtons(int buttons);
// The result of the default button (Enter) and of Esc for a set.
TModalResult DefaultMessageResult(int buttons);
TModalResult EscapeMessageResult(int buttons);

class IMessagePresenter
{
public:
    virtual ~IMessagePresenter() = default;
    // Shows the message and returns the modal result of the button chosen.
    virtual TModalResult ShowMessage(const QString& text, const QString& caption, int buttons, int icon) = 0;
};

// Writes "caption: text" to standard error and answers the default button.
class TConsoleMessagePresenter : public IMessagePresenter
{
public:
    TModalResult ShowMessage(const QString& text, const QString& caption, int buttons, int icon) override;
};

// The presenter in use (the console presenter until one is installed).
IMessagePresenter& MessagePresenter();
// Installs a presenter (not owned; nullptr restores the console presenter)
// and returns the one installed before (nullptr for the console presenter).
IMessagePresenter* SetMessagePresenter(IMessagePresenter* presenter);

// Installs a presenter for the life of a scope.
class MessagePresenterScope
{
public:
    explicit MessagePresenterScope(IMessagePresenter* presenter) : FSaved(SetMessagePresenter(presenter)) {}
    ~MessagePresenterScope() { SetMessagePresenter(FSaved); }
    MessagePresenterScope(const MessagePresenterScope&) = delete;
    MessagePresenterScope& operator=(const MessagePresenterScope&) = delete;

private:
    IMessagePresenter* FSaved;
};

// Shows Text with Caption, a button set and an icon; returns the modal result.
TModalResult ShowMessageBox(const QString& text, const QString& caption, int buttons, int icon);

void ErrorMsg(const QString& s);      // "Error", OK, error icon
void AbortMsg(const QString& s);      // ErrorMsg, then raises EAbort
void InfoMsg(const QString& s);       // "Info", OK, information icon
void WarningMsg(const QString& s);    // "Warning", OK, warning icon
bool OkCancelMsg(const QString& s);   // "Question", OK/Cancel: true on OK
bool YesNoMsg(const QString& s);      // "Question", Yes/No: true on Yes
TModalResult YesNoCancelMsg(const QString& s);   // "Question": mrYes, mrNo or mrCancel
