#pragma once
// TvxEditorForm: the base of the windows that property editors open (the
// collection editor, the menu designer). The designer keeps them and tells
// them when the design changed (DesignerModified), so they can show the new
// state.

#include <QDialog>

class TvxEditorForm : public QDialog
{
    Q_OBJECT

public:
    explicit TvxEditorForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The design changed (a property was set in the inspector).
    virtual void DesignerModified() {}

    void done(int result) override;

protected:
    // Runs once when the window closes, however it is closed (its close
    // button, Esc, close()).
    virtual void FormClose() {}

    void closeEvent(QCloseEvent* event) override;

private:
    bool FClosing = false;
    void RunFormClose();
};
