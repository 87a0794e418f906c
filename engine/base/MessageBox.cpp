#include "engine/base/MessageBox.h"

#include "platform/core/Exceptions.h"

#include <atomic>
#include <cstdio>

std::vector<TMessageButton> MessageButtons(int buttons)
{
    const TMessageButton ok{QStringLiteral("&OK"), mrOk, true, false};
    const TMessageButton cancel{QStringLiteral("&Cancel"), mrCancel, false, true};
    const TMessageButton yes{QStringLiteral("&Yes"), mrYes, true, false};
    const TMessageButton no{QStringLiteral("&No"), mrNo, false, true};
    const TMessageButton all{QStringLiteral("&All"), mrAll, false, false};
    switch (buttons) {
    case mbsOkCancel:
        return {ok, cancel};
    case mbsYesNo:
        return {yes, no};
    case mbsYesNoCancel:
        return {yes, no, cancel};
    case mbsYesNoCancelAll:
        return {yes, no, cancel, all};
    default:
        // The lone OK button also answers Esc.
        return {TMessageButton{ok.Caption, mrOk, true, true}};
    }
}

TModalResult DefaultMessageResult(int buttons)
{
    for (const TMessageButton& b : MessageButtons(buttons))
        if (b.IsDefault)
            return b.Result;
    return mrOk;
}

TModalResult EscapeMessageResult(int buttons)
{
    // With both No and Cancel present, Esc means Cancel.
    TModalResult result = mrCancel;
    bool found = false;
    for (const TMessageButton& b : MessageButtons(buttons))
        if (b.IsCancel && (!found || b.Result == mrCancel)) {
            result = b.Result;
            found = true;
        }
    return result;
}

TModalResult TConsoleMessagePresenter::ShowMessage(const QString& text, const QString& caption, int buttons, int icon)
{
    const QByteArray line = (caption + QStringLiteral(": ") + text + u'\n').toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    return DefaultMessageResult(buttons);
}

namespace {

std::atomic<IMessagePresenter*> gPresenter{nullptr};

TConsoleMessagePresenter& consolePresenter()
{
    static TConsoleMessagePresenter presenter;
    return presenter;
}

} // namespace

IMessagePresenter& MessagePresenter()
{
    IMessagePresenter* p = gPresenter.load();
    return p ? *p : consolePresenter();
}

IMessagePresenter* SetMessagePresenter(IMessagePresenter* presenter)
{
    return gPresenter.exchange(presenter);
}

TModalResult ShowMessageBox(const QString& text, const QString& caption, int buttons, int icon)
{
    return MessagePresenter().ShowMessage(text, caption, buttons, icon);
}

void ErrorMsg(const QString& s)
{
    ShowMessageBox(s, QStringLiteral("Error"), mbsOk, miError);
}

void AbortMsg(const QString& s)
{
    ErrorMsg(s);
    throw EAbort();
}

void InfoMsg(const QString& s)
{
    ShowMessageBox(s, QStringLiteral("Info"), mbsOk, miInformation);
}

void WarningMsg(const QString& s)
{
    ShowMessageBox(s, QStringLiteral("Warning"), mbsOk, miWarning);
}

bool OkCancelMsg(const QString& s)
{
    return ShowMessageBox(s, QStringLiteral("Question"), mbsOkCancel, miQuestion) == mrOk;
}

bool YesNoMsg(const QString& s)
{
    return ShowMessageBox(s, QStringLiteral("Question"), mbsYesNo, miQuestion) == mrYes;
}

TModalResult YesNoCancelMsg(const QString& s)
{
    return ShowMessageBox(s, QStringLiteral("Question"), mbsYesNoCancel, miQuestion);
}
