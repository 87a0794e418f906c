#include "engine/widgets/DevezDialogWidget.h"

#include "engine/widgets/WindowUtils.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr int kLabelTops[2] = {8, 32};
constexpr int kControlLeft = 8;
constexpr int kControlWidth = 393;
constexpr int kLabelHeight = 16;
constexpr int kBarHeight = 17;
}

TDevezDialog::TDevezDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("DevezDialog"));
    setWindowTitle(QStringLiteral("Vozod..."));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    setFont(font);

    FPanel1 = new QWidget(this);
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    for (int i = 0; i < 2; ++i) {
        FLabels[i] = new QLabel(FPanel1);
        FLabels[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        FLabels[i]->setGeometry(kControlLeft, kLabelTops[i], kControlWidth, kLabelHeight);
        FBars[i] = new QProgressBar(FPanel1);
        FBars[i]->setObjectName(QStringLiteral("ProgressBar%1").arg(i + 1));
        FBars[i]->setTextVisible(false);
        FBars[i]->setMinimum(0);
    }

    FPanel2 = new QWidget(this);
    FPanel2->setObjectName(QStringLiteral("Panel2"));
    FCancelButton = new QPushButton(QStringLiteral("&Prekliči"), FPanel2);
    FCancelButton->setObjectName(QStringLiteral("btnCancel"));
    FCancelButton->setGeometry(160, 4, 75, 25);
    connect(FCancelButton, &QPushButton::clicked, this, [this] { SetCancel(true); });

    for (int i = 0; i < 2; ++i) {
        LabelChanged(i);
        BarChanged(i);
    }
    Layout();
}

QLabel* TDevezDialog::Label(int index) const
{
    return index == 0 || index == 1 ? FLabels[index] : nullptr;
}

QProgressBar* TDevezDialog::ProgressBar(int index) const
{
    return index == 0 || index == 1 ? FBars[index] : nullptr;
}

void TDevezDialog::reject()
{
    SetCancel(true);
}

void TDevezDialog::LabelChanged(int index)
{
    QLabel* label = FLabels[index];
    label->setText(LabelCaptions(index));
    label->setVisible(LabelVisible(index));
    if (label->isVisible())
        label->repaint();
}

void TDevezDialog::BarChanged(int index)
{
    QProgressBar* bar = FBars[index];
    bar->setMaximum(BarMax(index));
    bar->setValue(BarPosition(index));
    bar->setVisible(BarVisible(index));
}

void TDevezDialog::LayoutChanged()
{
    for (int i = 0; i < 2; ++i)
        FBars[i]->setGeometry(kControlLeft, BarTop(i), kControlWidth, kBarHeight);
    FPanel1->setGeometry(0, 0, FormWidth, PanelHeight());
    FPanel2->setGeometry(0, PanelHeight(), FormWidth, ButtonPanelHeight);
    setFixedSize(FormWidth, PanelHeight() + ButtonPanelHeight);
}

void TDevezDialog::Refresh()
{
    QCoreApplication::processEvents();
    raise();
    repaint();
}

void InstallWidgetDevezDialogFactory()
{
    SetDevezDialogFactory([]() -> std::unique_ptr<IDevezDialog> {
        auto dialog = std::make_unique<TDevezDialog>();
        CenterWindow(dialog.get());
        dialog->show();
        dialog->repaint();
        return dialog;
    });
}
