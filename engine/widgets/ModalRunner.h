#pragma once
// Every modal window of our own runs through one replaceable runner, so that
// no test and no batch run waits on a window nobody sees. The programs use
// the default runner (QDialog::exec); tests install a scripted one that hands
// each dialog to the test and returns the result the test chose
// (tests/support/ScriptedWindows.h).
//
//     TPrintFromPreview dialog(this);
//     if (RunModal(dialog) != QDialog::Accepted)
//         return;

class QDialog;

class IModalRunner
{
public:
    virtual ~IModalRunner() = default;
    // Shows the dialog modally and returns its result (QDialog::Accepted,
    // QDialog::Rejected or a modal result given to done()).
    virtual int RunModal(QDialog& dialog) = 0;
};

// QDialog::exec while somebody can see the window; without a display (batch
// runs, the offscreen platform) the dialog is not shown and the answer is
// QDialog::Rejected, as if the user had cancelled.
class TExecModalRunner : public IModalRunner
{
public:
    int RunModal(QDialog& dialog) override;
};

// Runs the dialog through the installed runner.
int RunModal(QDialog& dialog);

// Installs a runner (not owned; nullptr restores the default) and returns
// the one installed before (nullptr for the default).
IModalRunner* SetModalRunner(IModalRunner* runner);

class ModalRunnerScope
{
public:
    explicit ModalRunnerScope(IModalRunner* runner) : FSaved(SetModalRunner(runner)) {}
    ~ModalRunnerScope() { SetModalRunner(FSaved); }
    ModalRunnerScope(const ModalRunnerScope&) = delete;
    ModalRunnerScope& operator=(const ModalRunnerScope&) = delete;

private:
    IModalRunner* FSaved;
};
