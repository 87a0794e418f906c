#pragma once
// The About box of both programs: the application icon, the title with the
// program's version, a web link and a contact address that open with the
// desktop (the address as a "mailto:" link).

#include <QDialog>

class QLabel;

class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    TAboutForm(const QString& title, const QString& link, const QString& linkCaption, const QString& mail,
               QWidget* parent = nullptr);

    QLabel* lblVersion() const { return FVersion; }
    QLabel* lblLink() const { return FLink; }
    QLabel* lblMail() const { return FMail; }
    const QString& LinkTarget() const { return FLinkTarget; }

    void lblMailClick();
    void lblLinkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FLinkTarget;
    QLabel* FVersion;
    QLabel* FLink;
    QLabel* FMail;
};

// Shows the About box modally: caption "About " + title, version line
// title + " " + the program's 4-part version.
void ShowAboutBox(const QString& title, const QString& link, const QString& linkCaption, const QString& mail);
