#include "engine/widgets/MessageBoxDialog.h"

#include "engine/base/RunMode.h"
#include "engine/base/Translate.h"
#include "engine/widgets/ModalRunner.h"
#include "engine/widgets/WindowUtils.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

namespace {

constexpr int kButtonLefts[4] = {131, 234, 337, 440};
constexpr int kButtonTop = 8;
constexpr int kIconLeft = 10;
constexpr int kIconTop = 16;
constexpr int kIconSize = 32;
// Client height as designed; the text makes the form taller, never smaller.
constexpr int kDesignedClientHeight = 120;

QFont pixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QStyle::StandardPixmap iconPixmap(int icon)
{
    switch (icon) {
    case miWarning:
        return QStyle::SP_MessageBoxWarning;
    case miError:
        return QStyle::SP_MessageBoxCritical;
    case miInformation:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

QStyle::StandardPixmap buttonGlyph(TModalResult result)
{
    switch (result) {
    case mrCancel:
        return QStyle::SP_DialogCancelButton;
    case mrYes:
        return QStyle::SP_DialogYesButton;
    case mrNo:
        return QStyle::SP_DialogNoButton;
    case mrAll:
        return QStyle::SP_DialogApplyButton;
    default:
        return QStyle::SP_DialogOkButton;
    }
}

int screenHeight(const QWidget& widget)
{
    QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

} // namespace

TvxMessageBox::TvxMessageBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("vxMessageBox"));
    setFont(pixelFont(QStringLiteral("MS Shell Dlg 2"), 14));

    FPanel1 = new QWidget(this);
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    static const char* const iconNames[4] = {"imgQuestion", "imgWarning", "imgError", "imgInfo"};
    for (int i = 0; i < 4; ++i) {
        QLabel* image = new QLabel(FPanel1);
        image->setObjectName(QString::fromLatin1(iconNames[i]));
        image->setGeometry(kIconLeft, kIconTop, kIconSize, kIconSize);
        image->setPixmap(style()->standardIcon(iconPixmap(i)).pixmap(kIconSize, kIconSize));
        image->hide();
        FIcons[size_t(i)] = image;
    }

    // The label only measures the text; the borderless memo in its place
    // shows it, so that it can be selected and copied.
    const QFont textFont = pixelFont(QStringLiteral("Tahoma"), 15);
    FLabel = new QLabel(FPanel1);
    FLabel->setObjectName(QStringLiteral("lblText"));
    FLabel->setFont(textFont);
    FLabel->setWordWrap(true);
    FLabel->setGeometry(TextLeft, TextTop, TextWidth, 17);
    FLabel->hide();

    FMemo = new QPlainTextEdit(FPanel1);
    FMemo->setObjectName(QStringLiteral("eText"));
    FMemo->setFont(textFont);
    FMemo->setReadOnly(true);
    FMemo->setFrameShape(QFrame::NoFrame);
    FMemo->setFocusPolicy(Qt::NoFocus);
    FMemo->document()->setDocumentMargin(0);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = FMemo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    FMemo->setPalette(palette);
    FMemo->setGeometry(FLabel->geometry());

    FBevel = new QFrame(this);
    FBevel->setObjectName(QStringLiteral("Bevel1"));
    FBevel->setFrameShape(QFrame::HLine);
    FBevel->setFrameShadow(QFrame::Sunken);

    FPanel2 = new QWidget(this);
    FPanel2->setObjectName(QStringLiteral("Panel2"));
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = new QPushButton(FPanel2);
        button->setObjectName(QStringLiteral("btn%1").arg(i + 1));
        button->setGeometry(kButtonLefts[i], kButtonTop, ButtonWidth, ButtonHeight);
        button->setAutoDefault(false);
        button->hide();
        FButtonWidgets[size_t(i)] = button;
    }

    SetButtons(mbsOk);
    SetIcon(miQuestion);
    LayoutPanels(kDesignedClientHeight);
}

TvxMessageBox::~TvxMessageBox() = default;

void TvxMessageBox::SetText(const QString& text)
{
    FText = text;
}

void TvxMessageBox::SetButtons(int buttons)
{
    FButtons = buttons;
    const std::vector<TMessageButton> set = MessageButtons(buttons);
    // The rightmost buttons carry the set.
    const int first = 4 - int(set.size());
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = FButtonWidgets[size_t(i)];
        button->disconnect(this);
        if (i < first) {
            button->hide();
            button->setDefault(false);
            continue;
        }
        const TMessageButton& kind = set[size_t(i - first)];
        button->setText(kind.Caption);
        button->setIcon(style()->standardIcon(buttonGlyph(kind.Result)));
        button->setDefault(kind.IsDefault);
        const TModalResult result = kind.Result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        button->show();
        if (kind.IsDefault)
            button->setFocus();
    }
}

void TvxMessageBox::SetIcon(int icon)
{
    FIcon = icon >= miQuestion && icon <= miInformation ? icon : miQuestion;
    for (int i = 0; i < 4; ++i)
        FIcons[size_t(i)]->setVisible(i == FIcon);
}

QPushButton* TvxMessageBox::ButtonWithCaption(const QString& caption) const
{
    for (QPushButton* button : FButtonWidgets)
        if (!button->isHidden() && button->text() == caption)
            return button;
    return nullptr;
}

QLabel* TvxMessageBox::IconImage(int icon) const
{
    return icon >= 0 && icon < 4 ? FIcons[size_t(icon)] : nullptr;
}

void TvxMessageBox::LayoutPanels(int clientHeight)
{
    const int panel1Height = clientHeight - ButtonPanelHeight - BevelHeight;
    FPanel1->setGeometry(0, 0, FormClientWidth, panel1Height);
    FBevel->setGeometry(0, panel1Height, FormClientWidth, BevelHeight);
    FPanel2->setGeometry(0, panel1Height + BevelHeight, FormClientWidth, ButtonPanelHeight);
    setFixedSize(FormClientWidth, clientHeight);
}

void TvxMessageBox::PlaceText()
{
    FLabel->setText(FText);
    int height = FLabel->heightForWidth(TextWidth);
    if (height < 0)
        height = FLabel->sizeHint().height();
    const int limit = (screenHeight(*this) / 3) * 2;
    const bool tall = height > limit;
    if (tall)
        height = limit;
    FLabel->setGeometry(TextLeft, TextTop, TextWidth, height);
    FMemo->setGeometry(TextLeft, TextTop, TextWidth, height);
    FMemo->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FMemo->setPlainText(FText);

    const int needed = ButtonPanelHeight + height + 50;
    LayoutPanels(std::max(kDesignedClientHeight, needed));
}

void TvxMessageBox::showEvent(QShowEvent* event)
{
    TranslateForm(static_cast<QObject*>(this));
    PlaceText();
    TranslateComponent(static_cast<QObject*>(this));
    TranslateControls(static_cast<QObject*>(FPanel2));
    CenterWindow(this);
    QDialog::showEvent(event);
}

void TvxMessageBox::reject()
{
    done(EscapeMessageResult(FButtons));
}

std::unique_ptr<TvxMessageBox> CreateMessageBox(const QString& text, const QString& caption, int buttons, int icon)
{
    auto box = std::make_unique<TvxMessageBox>();
    box->setWindowTitle(caption);
    box->SetText(text);
    box->SetButtons(buttons);
    box->SetIcon(icon);
    return box;
}

TModalResult TWidgetMessagePresenter::ShowMessage(const QString& text, const QString& caption, int buttons, int icon)
{
    if (!HasInteractiveDisplay())
        return TConsoleMessagePresenter().ShowMessage(text, caption, buttons, icon);
    // The box is freed on every path, also when showing it raises.
    const std::unique_ptr<TvxMessageBox> box = CreateMessageBox(text, caption, buttons, icon);
    return RunModal(*box);
}

void InstallWidgetMessagePresenter()
{
    static TWidgetMessagePresenter presenter;
    SetMessagePresenter(&presenter);
}
