#pragma once
// The message box form and the presenter that shows it. The programs install
// the presenter at start-up (InstallWidgetMessagePresenter); without anybody
// to see a window it hands the message to the console presenter instead.

#include "engine/base/MessageBox.h"

#include <QDialog>

#include <array>
#include <memory>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TvxMessageBox : public QDialog
{
    Q_OBJECT

public:
    // Designed geometry.
    static constexpr int FormClientWidth = 553;
    static constexpr int FormMinHeight = 120;
    static constexpr int TextLeft = 53;
    static constexpr int TextTop = 20;
    static constexpr int TextWidth = 474;
    static constexpr int ButtonPanelHeight = 45;
    static constexpr int BevelHeight = 3;
    static constexpr int ButtonWidth = 97;
    static constexpr int ButtonHeight = 28;

    explicit TvxMessageBox(QWidget* parent = nullptr);
    ~TvxMessageBox() override;

    const QString& Text() const { return FText; }
    void SetText(const QString& text);
    int Buttons() const { return FButtons; }
    void SetButtons(int buttons);
    int Icon() const { return FIcon; }
    void SetIcon(int icon);

    // The widgets, by their form names (tests and translators).
    QPlainTextEdit* TextView() const { return FMemo; }
    QLabel* TextLabel() const { return FLabel; }
    QWidget* ButtonPanel() const { return FPanel2; }
    // btn1 to btn4 (index 0 to 3), leftmost first.
    QPushButton* Button(int index) const { return FButtonWidgets.at(size_t(index)); }
    // The visible button with that caption, or nullptr.
    QPushButton* ButtonWithCaption(const QString& caption) const;
    QLabel* IconImage(int icon) const;

    // Puts the text in place and sizes the form (done when shown).
    void PlaceText();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString FText;
    int FButtons = mbsOk;
    int FIcon = miQuestion;
    QWidget* FPanel1;
    QFrame* FBevel;
    QWidget* FPanel2;
    QLabel* FLabel;
    QPlainTextEdit* FMemo;
    std::array<QLabel*, 4> FIcons{};
    std::array<QPushButton*, 4> FButtonWidgets{};

    void LayoutPanels(int clientHeight);
};

// Makes a message box with caption, text, button set and icon (not shown).
std::unique_ptr<TvxMessageBox> CreateMessageBox(const QString& text, const QString& caption, int buttons, int icon);

class TWidgetMessagePresenter : public IMessagePresenter
{
public:
    TModalResult ShowMessage(const QString& text, const QString& caption, int buttons, int icon) override;
};

// Installs the process's widget presenter (called by the programs).
void InstallWidgetMessagePresenter();
