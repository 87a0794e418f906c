#include "tests/support/ScriptedWindows.h"

#include <QColor>

namespace lm::test {

// ---- TScriptedDialogs --------------------------------------------------------------------------

TScriptedDialogs::TScriptedDialogs() : FSaved(SetDialogProvider(this)) {}

TScriptedDialogs::~TScriptedDialogs()
{
    SetDialogProvider(FSaved);
    // An answer nobody asked for means the question never came.
    if (!FAnswers.empty())
        ADD_FAILURE() << FAnswers.size() << " queued dialog answer(s) never used";
}

void TScriptedDialogs::AnswerFileName(const QString& fileName)
{
    FAnswers.push_back(QVariant(QStringList{fileName}));
}

void TScriptedDialogs::AnswerFileNames(const QStringList& fileNames)
{
    FAnswers.push_back(QVariant(fileNames));
}

void TScriptedDialogs::AnswerFolder(const QString& folder)
{
    FAnswers.push_back(QVariant(folder));
}

void TScriptedDialogs::AnswerColor(const QColor& color)
{
    FAnswers.push_back(QVariant(color));
}

void TScriptedDialogs::AnswerFont(const QFont& font)
{
    FAnswers.push_back(QVariant(font));
}

void TScriptedDialogs::AnswerCancel()
{
    FAnswers.push_back(std::nullopt);
}

std::optional<QVariant> TScriptedDialogs::NextAnswer(const TQuestion& question)
{
    FQuestions.push_back(question);
    if (FAnswers.empty()) {
        ADD_FAILURE() << "unanswered " << question.Kind.toStdString() << " question \""
                      << question.Options.Title.toStdString() << "\"";
        return std::nullopt;
    }
    std::optional<QVariant> answer = FAnswers.front();
    FAnswers.pop_front();
    return answer;
}

bool TScriptedDialogs::OpenFileNames(const TFileDialogOptions& options, QStringList& files)
{
    const std::optional<QVariant> answer = NextAnswer({QStringLiteral("open"), options});
    if (!answer)
        return false;
    files = answer->toStringList();
    if (!options.MultiSelect && files.size() > 1)
        files = files.mid(0, 1);
    return !files.isEmpty();
}

bool TScriptedDialogs::SaveFileName(const TFileDialogOptions& options, QString& fileName)
{
    const std::optional<QVariant> answer = NextAnswer({QStringLiteral("save"), options});
    if (!answer || answer->toStringList().isEmpty())
        return false;
    fileName = WithDefaultExtension(answer->toStringList().constFirst(), options.DefaultExt);
    return true;
}

bool TScriptedDialogs::SelectFolder(const QString& title, const QString& root, QString& folder)
{
    TFileDialogOptions options;
    options.Title = title;
    options.InitialDir = root;
    options.FileName = folder;   // where the picker starts
    const std::optional<QVariant> answer = NextAnswer({QStringLiteral("folder"), options});
    if (!answer)
        return false;
    folder = answer->toString();
    return true;
}

bool TScriptedDialogs::SelectColor(QColor& color)
{
    const std::optional<QVariant> answer = NextAnswer({QStringLiteral("color"), {}});
    if (!answer)
        return false;
    color = answer->value<QColor>();
    return true;
}

bool TScriptedDialogs::SelectFont(QFont& font)
{
    const std::optional<QVariant> answer = NextAnswer({QStringLiteral("font"), {}});
    if (!answer)
        return false;
    font = answer->value<QFont>();
    return true;
}

bool TScriptedDialogs::OpenDocument(const QString& fileName)
{
    FDocuments << fileName;
    return true;
}

bool TScriptedDialogs::OpenUrl(const QUrl& url)
{
    FUrls << url;
    return true;
}

// ---- TScriptedModalRunner ----------------------------------------------------------------------

TScriptedModalRunner::TScriptedModalRunner() : FSaved(SetModalRunner(this)) {}

TScriptedModalRunner::~TScriptedModalRunner()
{
    SetModalRunner(FSaved);
    // A handler that never ran checked nothing: its dialog never came.
    if (!FHandlers.empty()) {
        QStringList expected;
        for (const TExpected& e : FHandlers)
            expected << QString::fromLatin1(e.Class);
        ADD_FAILURE() << FHandlers.size() << " queued modal dialog handler(s) never ran: "
                      << expected.join(QStringLiteral(", ")).toStdString();
    }
}

int TScriptedModalRunner::RunModal(QDialog& dialog)
{
    FShown << QString::fromLatin1(dialog.metaObject()->className());
    dialog.setResult(0);
    if (FHandlers.empty()) {
        ADD_FAILURE() << "unexpected modal dialog " << dialog.metaObject()->className() << " \""
                      << dialog.windowTitle().toStdString() << "\"";
        return QDialog::Rejected;
    }
    const TExpected next = FHandlers.front();
    FHandlers.pop_front();
    dialog.show();
    next.Handler(dialog);
    if (dialog.isVisible())
        dialog.done(QDialog::Rejected);
    return dialog.result();
}

// ---- TScriptedMessages -------------------------------------------------------------------------

TScriptedMessages::TScriptedMessages() : FSaved(SetMessagePresenter(this)) {}

TScriptedMessages::~TScriptedMessages()
{
    SetMessagePresenter(FSaved);
    if (!FAnswers.empty())
        ADD_FAILURE() << FAnswers.size() << " queued message box answer(s) never used";
}

QStringList TScriptedMessages::Errors() const
{
    QStringList errors;
    for (const TMessage& m : FMessages)
        if (m.Icon == miError)
            errors << m.Text;
    return errors;
}

TModalResult TScriptedMessages::ShowMessage(const QString& text, const QString& caption, int buttons, int icon)
{
    FMessages.push_back({text, caption, buttons, icon});
    if (FAnswers.empty())
        return DefaultMessageResult(buttons);
    const TModalResult answer = FAnswers.front();
    FAnswers.pop_front();
    return answer;
}

} // namespace lm::test
