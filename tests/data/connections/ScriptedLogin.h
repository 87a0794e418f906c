#pragma once
// A login prompt that answers from a script and records what it was asked,
// installed for the life of the object.

#include "data/connections/LoginPrompt.h"

#include <QString>

#include <deque>
#include <vector>

namespace lm::test {

class ScriptedLogin : public ILoginPrompter
{
public:
    struct Answer
    {
        bool Ok = true;
        QString UserName;
        QString Password;
    };
    struct Question
    {
        QString UserName;
        QString Password;
        bool UserNameEnabled;
        bool PasswordEnabled;
    };

    ScriptedLogin() : FScope(this) {}

    // Answers OK with these values (once).
    void Accept(const QString& userName, const QString& password) { FAnswers.push_back({true, userName, password}); }
    void Cancel() { FAnswers.push_back({false, {}, {}}); }

    bool CanPrompt() override { return true; }
    bool Prompt(QString& userName, QString& password, bool userNameEnabled, bool passwordEnabled) override
    {
        Asked.push_back({userName, password, userNameEnabled, passwordEnabled});
        if (FAnswers.empty())
            return false;
        const Answer answer = FAnswers.front();
        FAnswers.pop_front();
        if (answer.Ok) {
            userName = answer.UserName;
            password = answer.Password;
        }
        return answer.Ok;
    }

    std::vector<Question> Asked;

private:
    std::deque<Answer> FAnswers;
    LoginPrompterScope FScope;
};

} // namespace lm::test
