#pragma once
// The login prompt of the server connections: asks for a user name and a
// password when a connection does not keep its password. The prompt itself
// is replaceable, like the message presenter: the window target installs
// the login dialog (InstallConnectionWidgets), tests install scripted
// answers, and without any (a batch run) no login can be asked.

#include <QString>

class TConnection;

class ILoginPrompter
{
public:
    virtual ~ILoginPrompter() = default;
    // Whether a login can be asked now (somebody sees the dialog).
    virtual bool CanPrompt() = 0;
    // Shows both values, each edit enabled by its flag; on OK writes both
    // back and returns true, otherwise returns false.
    virtual bool Prompt(QString& userName, QString& password, bool userNameEnabled, bool passwordEnabled) = 0;
};

// Installs a prompter (not owned; nullptr: none) and returns the one
// installed before.
ILoginPrompter* SetLoginPrompter(ILoginPrompter* prompter);

class LoginPrompterScope
{
public:
    explicit LoginPrompterScope(ILoginPrompter* prompter) : FSaved(SetLoginPrompter(prompter)) {}
    ~LoginPrompterScope() { SetLoginPrompter(FSaved); }
    LoginPrompterScope(const LoginPrompterScope&) = delete;
    LoginPrompterScope& operator=(const LoginPrompterScope&) = delete;

private:
    ILoginPrompter* FSaved;
};

// Whether the installed prompter can ask now (false without one).
bool CanShowLoginPrompt();
// The login prompt: true on OK with both values written back; false on
// Cancel or when no prompt can be shown.
bool ShowLoginPrompt(QString& userName, QString& password, bool userNameEnabled, bool passwordEnabled);

// What a connection that needs a login does at Connect: without a prompt
// that can be shown it raises EDatabaseError "<summary>: the password is not
// saved and no login can be asked in this run." (the summary falls back to
// the kind's name); otherwise it shows the prompt and returns whether the
// user chose OK.
bool AskConnectionLogin(TConnection& connection, QString& userName, QString& password, bool userNameEnabled = true);
// AskConnectionLogin, where Cancel ends the action silently (EAbort).
void RequireConnectionLogin(TConnection& connection, QString& userName, QString& password,
                            bool userNameEnabled = true);
