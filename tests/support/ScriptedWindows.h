#pragma once
// Stand-ins for everything a window asks of the user, for tests: each one
// installs itself for its life and restores what was installed before.
//
//   TScriptedDialogs      answers file, folder, colour and font questions
//                         from a queue and records what was asked and which
//                         documents were opened with the desktop;
//   TScriptedModalRunner  hands each modal dialog of our own, shown but not
//                         modal, to the next handler the test queued; the
//                         handler drives it with real events and the runner
//                         returns the dialog's result;
//   TScriptedMessages     records message boxes and answers them from a
//                         queue (else with the default button).
//
// A question nobody answered fails the test (and is answered as cancelled),
// so a test never waits on a window; so does an answer or a handler still
// queued when the stand-in goes, as the window it was meant for never came. Time is stepped with TManualClock
// (engine/base/Timers.h).
//
//     TScriptedModalRunner runner;
//     TScriptedDialogs dialogs;
//     runner.Expect<TPrintFromPreview>([](TPrintFromPreview& d) {
//         QTest::mouseClick(d.btnPDF(), Qt::LeftButton);
//     });
//     dialogs.AnswerFileName(dir.filePath("out.pdf"));

#include "engine/base/MessageBox.h"
#include "engine/widgets/DialogProvider.h"
#include "engine/widgets/ModalRunner.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <typeinfo>
#include <vector>

namespace lm::test {

class TScriptedDialogs : public IDialogProvider
{
public:
    struct TQuestion
    {
        QString Kind;   // "open", "save", "folder", "color", "font"
        TFileDialogOptions Options;   // file questions; Title, InitialDir (root) and FileName (start) for folders
    };

    TScriptedDialogs();
    ~TScriptedDialogs() override;

    // Answers for the next questions, in order.
    void AnswerFileName(const QString& fileName);
    void AnswerFileNames(const QStringList& fileNames);
    void AnswerFolder(const QString& folder);
    void AnswerColor(const QColor& color);
    void AnswerFont(const QFont& font);
    void AnswerCancel();

    const std::vector<TQuestion>& Questions() const { return FQuestions; }
    const QStringList& OpenedDocuments() const { return FDocuments; }
    const QList<QUrl>& OpenedUrls() const { return FUrls; }
    int PendingAnswers() const { return int(FAnswers.size()); }

    bool OpenFileNames(const TFileDialogOptions& options, QStringList& files) override;
    bool SaveFileName(const TFileDialogOptions& options, QString& fileName) override;
    bool SelectFolder(const QString& title, const QString& root, QString& folder) override;
    bool SelectColor(QColor& color) override;
    bool SelectFont(QFont& font) override;
    bool OpenDocument(const QString& fileName) override;
    bool OpenUrl(const QUrl& url) override;

private:
    IDialogProvider* FSaved;
    std::deque<std::optional<QVariant>> FAnswers;
    std::vector<TQuestion> FQuestions;
    QStringList FDocuments;
    QList<QUrl> FUrls;

    // The next answer for a question of that kind; nullopt when cancelled
    // or (a failure of the test) when none was queued.
    std::optional<QVariant> NextAnswer(const TQuestion& question);
};

class TScriptedModalRunner : public IModalRunner
{
public:
    using THandler = std::function<void(QDialog& dialog)>;

    TScriptedModalRunner();
    ~TScriptedModalRunner() override;

    // The next dialog must be a D; the handler drives it.
    template <typename D>
    void Expect(std::function<void(D& dialog)> handler)
    {
        FHandlers.push_back({typeid(D).name(), [handler](QDialog& dialog) {
                                 if (auto* d = dynamic_cast<D*>(&dialog))
                                     handler(*d);
                                 else
                                     ADD_FAILURE() << "expected a dialog of class " << typeid(D).name() << ", shown "
                                                   << dialog.metaObject()->className();
                             }});
    }
    // The next dialog, whatever it is.
    void ExpectAny(THandler handler) { FHandlers.push_back({"any", std::move(handler)}); }

    // Shows the dialog, runs the next handler and returns the dialog's
    // result; a dialog the handler left open is closed as cancelled.
    int RunModal(QDialog& dialog) override;

    // Class names of the dialogs run so far, in order.
    const QStringList& Shown() const { return FShown; }
    int PendingHandlers() const { return int(FHandlers.size()); }

private:
    struct TExpected
    {
        const char* Class;
        THandler Handler;
    };
    IModalRunner* FSaved;
    std::deque<TExpected> FHandlers;
    QStringList FShown;
};

class TScriptedMessages : public IMessagePresenter
{
public:
    struct TMessage
    {
        QString Text;
        QString Caption;
        int Buttons;
        int Icon;
    };

    TScriptedMessages();
    ~TScriptedMessages() override;

    // The answer to the next box; boxes without one get their default button.
    void Answer(TModalResult result) { FAnswers.push_back(result); }
    const std::vector<TMessage>& Messages() const { return FMessages; }
    // Texts of the error boxes shown so far.
    QStringList Errors() const;

    TModalResult ShowMessage(const QString& text, const QString& caption, int buttons, int icon) override;

private:
    IMessagePresenter* FSaved;
    std::deque<TModalResult> FAnswers;
    std::vector<TMessage> FMessages;
};

} // namespace lm::test
