#pragma once
// TWizardForm: a dialog of pages walked with "< &Previous" and "&Next >",
// whose last step is "&Finish". The caption shows the step among the
// enabled pages: "Xml import wizard (step 1 of 2)". Descendants add pages
// (AddPage) and hook the page changes; a disabled page is skipped and not
// counted. Page numbers are 1-based.

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

class TWizardForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWizardForm(QWidget* parent = nullptr);

    QStackedWidget* Pages() const { return FPages; }
    // The first page.
    QWidget* StartPage() const;
    // A new page at the end of the pages.
    QWidget* AddPage(const QString& name);
    // The active page's number (its index + 1).
    int ActivePage() const;

    QLabel* InfoLabel() const { return FInfo; }
    QPushButton* PreviousButton() const { return FPrevious; }
    QPushButton* NextButton() const { return FNext; }
    QPushButton* CancelButton() const { return FCancel; }

    // The step buttons' actions.
    void GoNext();
    void GoPrevious();

protected:
    virtual void UpdateStepCaption();
    virtual void UpdateButtons();
    virtual void BeforePageChange(int fromPage, int toPage, bool forward) {}
    virtual void AfterPageChange(int fromPage, int toPage, bool forward) {}
    virtual void InitPages() {}
    virtual void Finish();
    virtual void CancelWizard();
    virtual bool CanGoNext() { return true; }
    // The first enabled page after the active one; the active page when
    // none follows.
    virtual int NextPage();
    // The nearest enabled page before the active one; the active page when
    // none comes before.
    virtual int PriorPage();

    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QLabel* FInfo;
    QStackedWidget* FPages;
    QPushButton* FPrevious;
    QPushButton* FNext;
    QPushButton* FCancel;
    QString FCaption;
    bool FCancelling = false;

    bool IsPageEnabled(int index) const;
    void ChangePage(int toPage, bool forward);
    void FocusIntoPage();
};
