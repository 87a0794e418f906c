#include "data/filewizards_widgets/WizardForm.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/Translate.h"

#include <QShowEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TWizardForm::TWizardForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizardForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 4);
    FInfo = new QLabel(top);
    FInfo->setObjectName(QStringLiteral("lblInfo"));
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FInfo->setMinimumHeight(24);
    // The colours of an inactive caption.
    FInfo->setAutoFillBackground(true);
    QPalette palette = FInfo->palette();
    palette.setColor(QPalette::Window, QColor(0xbf, 0xcd, 0xdb));
    palette.setColor(QPalette::WindowText, QColor(0x43, 0x4e, 0x54));
    FInfo->setPalette(palette);
    topLayout->addWidget(FInfo);
    layout->addWidget(top);

    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("Pages1"));
    layout->addWidget(FPages, 1);
    AddPage(QStringLiteral("tabStartPage"));

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    auto* bottomLayout = new QVBoxLayout(bottom);
    auto* bevel = new QFrame(bottom);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bottomLayout->addWidget(bevel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    FPrevious = new QPushButton(QStringLiteral("< ") + Translate(QStringLiteral("&Previous")), bottom);
    FPrevious->setObjectName(QStringLiteral("btnPrevious"));
    FNext = new QPushButton(Translate(QStringLiteral("&Next")) + QStringLiteral(" >"), bottom);
    FNext->setObjectName(QStringLiteral("btnNext"));
    FNext->setDefault(true);
    FCancel = new QPushButton(Translate(QStringLiteral("&Cancel")), bottom);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(FPrevious);
    buttons->addWidget(FNext);
    buttons->addSpacing(8);
    buttons->addWidget(FCancel);
    bottomLayout->addLayout(buttons);
    layout->addWidget(bottom);

    connect(FNext, &QPushButton::clicked, this, GuardedSlot([this] { GoNext(); }));
    connect(FPrevious, &QPushButton::clicked, this, GuardedSlot([this] { GoPrevious(); }));
    connect(FCancel, &QPushButton::clicked, this, GuardedSlot([this] { CancelWizard(); }));
}

QWidget* TWizardForm::StartPage() const
{
    return FPages->widget(0);
}

QWidget* TWizardForm::AddPage(const QString& name)
{
    auto* page = new QWidget(FPages);
    page->setObjectName(name);
    FPages->addWidget(page);
    return page;
}

int TWizardForm::ActivePage() const
{
    return FPages->currentIndex() + 1;
}

bool TWizardForm::IsPageEnabled(int index) const
{
    return !FPages->widget(index)->testAttribute(Qt::WA_Disabled);
}

void TWizardForm::UpdateStepCaption()
{
    int step = 0;
    int count = 0;
    for (int i = 0; i < FPages->count(); ++i)
        if (IsPageEnabled(i)) {
            ++count;
            if (i <= FPages->currentIndex())
                step = count;
        }
    setWindowTitle(FCaption + QStringLiteral(" (") + Translate(QStringLiteral("step")) + u' ' + QString::number(step)
                   + u' ' + Translate(QStringLiteral("of")) + u' ' + QString::number(count) + u')');
}

void TWizardForm::UpdateButtons()
{
    FPrevious->setEnabled(FPages->currentIndex() > 0);
    FNext->setText(FPages->currentIndex() < FPages->count() - 1
                       ? Translate(QStringLiteral("&Next")) + QStringLiteral(" >")
                       : Translate(QStringLiteral("&Finish")));
}

void TWizardForm::Finish()
{
    accept();
}

void TWizardForm::CancelWizard()
{
    FCancelling = true;
    QDialog::reject();
    FCancelling = false;
}

void TWizardForm::reject()
{
    // Esc and the window's close button cancel as the Cancel button does.
    if (FCancelling)
        QDialog::reject();
    else
        Guarded([this] { CancelWizard(); });
}

int TWizardForm::NextPage()
{
    for (int i = FPages->currentIndex() + 1; i < FPages->count(); ++i)
        if (IsPageEnabled(i))
            return i + 1;
    return ActivePage();
}

int TWizardForm::PriorPage()
{
    for (int i = FPages->currentIndex() - 1; i >= 0; --i)
        if (IsPageEnabled(i))
            return i + 1;
    return ActivePage();
}

void TWizardForm::ChangePage(int toPage, bool forward)
{
    const int fromPage = ActivePage();
    if (toPage == fromPage)
        return;
    BeforePageChange(fromPage, toPage, forward);
    FPages->setCurrentIndex(toPage - 1);
    AfterPageChange(fromPage, toPage, forward);
    UpdateButtons();
    UpdateStepCaption();
    FocusIntoPage();
}

void TWizardForm::GoNext()
{
    if (!CanGoNext())
        return;
    if (FPages->currentIndex() < FPages->count() - 1)
        ChangePage(NextPage(), true);
    else
        Finish();
}

void TWizardForm::GoPrevious()
{
    if (FPages->currentIndex() == 0)
        return;
    ChangePage(PriorPage(), false);
}

void TWizardForm::FocusIntoPage()
{
    QWidget* page = FPages->currentWidget();
    if (!page)
        return;
    // The first control of the page, in the tab order, that takes the focus
    // from the keyboard.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

void TWizardForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (FCaption.isEmpty())
        FCaption = windowTitle();
    FPages->setCurrentIndex(0);
    UpdateButtons();
    UpdateStepCaption();
    Guarded([this] {
        InitPages();
        AfterPageChange(0, 1, true);
    });
    FocusIntoPage();
}
