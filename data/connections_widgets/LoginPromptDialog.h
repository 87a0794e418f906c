#pragma once
// TLoginPrompt: the "Login" dialog that asks for a user name and a password
// when a server connection does not keep its password, and the prompter
// that shows it for ShowLoginPrompt (installed by InstallConnectionWidgets).

#include "data/connections/LoginPrompt.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TLoginPrompt : public QDialog
{
    Q_OBJECT

public:
    explicit TLoginPrompt(QWidget* parent = nullptr);

    // Fills both edits; each edit and its label are enabled by its flag.
    void SetValues(const QString& userName, const QString& password, bool userNameEnabled, bool passwordEnabled);
    QString UserName() const;
    QString Password() const;

    QLabel* Label1() const { return FLabel1; }
    QLabel* Label2() const { return FLabel2; }
    QLineEdit* UserNameEdit() const { return FUserName; }
    QLineEdit* PasswordEdit() const { return FPassword; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* FLabel1;
    QLineEdit* FUserName;
    QLabel* FLabel2;
    QLineEdit* FPassword;
    QPushButton* FOk;
    QPushButton* FCancel;
};

// Shows TLoginPrompt through the modal runner, over the active window.
// Nobody can be asked without a display (batch runs, the offscreen platform).
class TLoginDialogPrompter : public ILoginPrompter
{
public:
    bool CanPrompt() override;
    bool Prompt(QString& userName, QString& password, bool userNameEnabled, bool passwordEnabled) override;
};
