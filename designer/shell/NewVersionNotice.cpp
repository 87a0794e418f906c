/*
 * A bar that stays hidden until a background version check reports a newer version, then downloads
 * the package when its label is clicked. StartCheck and lblNewVersionClick each start one worker,
 * kept in QPointer fields that a deleted worker leaves null. The workers' callbacks go through
 * Guarded. AbortWorkers aborts each worker and waits for it, both from the main window and from
 * the destructor.
 */
#include "designer/shell/NewVersionNotice.h"

#include "designer/shell/CheckVersion.h"
#include "engine/base/ExceptionBoundary.h"
#include "engine/base/FileUtils.h"
#include "engine/widgets/DialogProvider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

TNewVersionNotice::TNewVersionNotice(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pNewVersion"));
    setFixedHeight(30);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));   // clInfoBk
    setPalette(p);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 4, 2);
    FPicture = new QLabel(this);
    FPicture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    layout->addWidget(FPicture);
    FLabel = new QLabel(NoticeText(), this);
    FLabel->setObjectName(QStringLiteral("lblNewVersion"));
    FLabel->setCursor(Qt::PointingHandCursor);
    QPalette lp = FLabel->palette();
    lp.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));   // navy
    FLabel->setPalette(lp);
    // A QLabel has no click signal; this filter turns a left-button release on it into the
    // download click.
    FLabel->installEventFilter(this);
    layout->addWidget(FLabel);
    layout->addStretch(1);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("ProgressBar1"));
    FProgress->setFixedSize(150, 16);
    FProgress->setTextVisible(false);
    FProgress->hide();
    layout->addWidget(FProgress);
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("SpeedButton1"));
    FClose->setAutoRaise(true);
    FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FClose->setToolTip(QStringLiteral("Close"));
    connect(FClose, &QToolButton::clicked, this, GuardedSlot([this] { SpeedButton1Click(); }));
    layout->addWidget(FClose);
    // Starts hidden; only NewVersionChecked shows it.
    hide();
}

TNewVersionNotice::~TNewVersionNotice()
{
    AbortWorkers();
}

void TNewVersionNotice::AbortWorkers()
{
    if (FCheck) {
        FCheck->Abort();
        FCheck->wait();
    }
    if (FDownload) {
        FDownload->Abort();
        FDownload->wait();
    }
}

void TNewVersionNotice::StartCheck(const QString& url)
{
    // An empty url or a check already running starts nothing, so there is at most one check.
    if (url.isEmpty() || FCheck)
        return;
    auto* thread = new TCheckNewVersionThread(this);
    thread->URL = url;
    thread->OnCompare = CompareVersion;
    // Guarded keeps an exception thrown by the handler from leaving the worker's callback.
    thread->OnDone = [this](TCheckNewVersionThread* t) { Guarded([&] { NewVersionChecked(t); }); };
    FCheck = thread;
    thread->Start();
}

void TNewVersionNotice::NewVersionChecked(TCheckNewVersionThread* thread)
{
    // Errors of the check are not shown: no notice.
    if (thread->IsNew)
        show();
}

bool TNewVersionNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Guarded([this] { lblNewVersionClick(); });
        // Consumed, so the label does not also handle the release.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TNewVersionNotice::lblNewVersionClick()
{
    // One download at a time; without a download address the click is ignored.
    if (FDownload || FDownloadUrl.isEmpty())
        return;
    // The first suggestion is LumariReports.zip in the documents folder; later clicks suggest the
    // name last chosen.
    if (FPackageFileName.isEmpty())
        FPackageFileName = MyDocumentsPath(QString()) + QStringLiteral("LumariReports.zip");
    TFileDialogOptions save;
    save.DefaultExt = QStringLiteral("zip");
    save.Filter = QStringLiteral("Zip files (*.zip)|*.zip");
    save.FileName = FPackageFileName;
    save.OverwritePrompt = true;
    QString fileName;
    if (!DialogProvider().SaveFileName(save, fileName))
        return;
    FPackageFileName = fileName;
    FLabel->setText(QStringLiteral("Downloading..."));
    auto* thread = new TDownloadThread(this);
    thread->URL = FDownloadUrl;
    thread->FileName = fileName;
    thread->OnProgress = [this](TDownloadThread* t) { Guarded([&] { DownloadProgress(t); }); };
    thread->OnDone = [this](TDownloadThread* t) { Guarded([&] { DownloadDone(t); }); };
    FDownload = thread;
    thread->Start();
}

void TNewVersionNotice::DownloadProgress(TDownloadThread* thread)
{
    // An unknown total (-1) shows a busy bar.
    FProgress->setMaximum(int(std::min<qint64>(std::max<qint64>(thread->Total, 0), INT_MAX)));
    // Position is clamped to the maximum. For example, an unknown total gives a maximum of 0, so
    // the value is 0; a total over INT_MAX is capped first.
    FProgress->setValue(int(std::min<qint64>(thread->Position, FProgress->maximum())));
    FProgress->show();
}

void TNewVersionNotice::DownloadDone(TDownloadThread* thread)
{
    FProgress->hide();
    if (!thread->ErrorText.isEmpty()) {
        // The notice stays, ready for another try; no partial file is left.
        FLabel->setText(NoticeText());
        return;
    }
    // Only a download without error text reaches here; the bar hides and the label is reset before
    // the file is opened.
    hide();
    FLabel->setText(NoticeText());
    DialogProvider().OpenDocument(thread->FileName);
}

void TNewVersionNotice::SpeedButton1Click()
{
    hide();
}
