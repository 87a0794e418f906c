#include "ui/forms/BaseForm.h"

#include "engine/base/ExceptionBoundary.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Translate.h"
#include "engine/widgets/KeyPreview.h"
#include "engine/widgets/WindowUtils.h"
#include "platform/core/GuardedValue.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

const QString kPlacementSection = QStringLiteral("FormPlacement");

TGuardedValue<QString>& appFolderName()
{
    static TGuardedValue<QString> name;
    return name;
}

// The integer a placement part reads as, if any.
std::optional<int> placementNumber(const QString& part)
{
    bool ok = false;
    const int value = part.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString AppFolderName()
{
    return appFolderName().Get();
}

void SetAppFolderName(const QString& name)
{
    appFolderName().Set(name);
}

TvxForm::TvxForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    new TKeyPreview(this, [this](QKeyEvent& key) {
        if (key.key() != Qt::Key_F12 ||
            (key.modifiers() & ~Qt::KeypadModifier) != (Qt::ControlModifier | Qt::AltModifier))
            return false;
        DoHotKey();
        return true;
    });
}

TvxForm::~TvxForm() = default;

QString TvxForm::PlacementKey() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString TvxForm::GetIniFileName() const
{
    const QString folder = AppFolderName();
    if (folder.isEmpty())
        return DefaultIniFileName();
    return CommonAppDataPath(folder) + ExtractFileNameNoExt(AppExeName()) + QStringLiteral(".ini");
}

void TvxForm::DoCreate()
{
    if (FCreated)
        return;
    FCreated = true;
    FormCreate();
    TranslateForm(static_cast<QObject*>(this));
}

void TvxForm::LoadPlacement(const QString& placement)
{
    if (!IsSizeable()) {
        LoadFixedPosition();
        return;
    }
    QString text = placement;
    if (text.isEmpty())
        text = IniReadString(GetIniFileName(), kPlacementSection, PlacementKey(), QString());
    SetFormPlacement(this, text);
}

void TvxForm::LoadFixedPosition()
{
    // Position only; the size stays as designed. A part that does not read
    // as an integer is ignored, as sizeable forms ignore it.
    QString text = IniReadString(GetIniFileName(), kPlacementSection, PlacementKey(), QString());
    if (text.isEmpty())
        return;
    text.replace(u';', u'|');
    const QStringList parts = text.split(u'|');
    if (const std::optional<int> left = placementNumber(parts.value(0)))
        move(*left, y());
    if (parts.size() > 1)
        if (const std::optional<int> top = placementNumber(parts.value(1)))
            move(x(), *top);
}

void TvxForm::SavePlacement()
{
    IniWriteString(GetIniFileName(), kPlacementSection, PlacementKey(), GetFormPlacement(this));
}

void TvxForm::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        DoCreate();
        if (FSavePosToIni)
            Guarded([this] { LoadPlacement(); });
        if (!IsSizeable()) {
            // A form never sized by hand takes its layout's size first, as
            // showing it would; fixing it before that froze Qt's default.
            if (!testAttribute(Qt::WA_Resized))
                adjustSize();
            setFixedSize(size());
        }
    }
    QDialog::setVisible(visible);
}

void TvxForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
    RevisitFocus();
}

void TvxForm::RevisitFocus()
{
    // The platform sends Tab and Shift+Tab here; moving the focus inside
    // the window does the same without touching the system's input.
    if (!QApplication::activeWindow())
        return;
    QWidget* focused = focusWidget();
    if (!focused)
        return;
    focusNextChild();
    focused->setFocus(Qt::BacktabFocusReason);
}

void TvxForm::done(int result)
{
    bool mayClose = true;
    Guarded([&] { mayClose = CloseQuery(); });
    if (!mayClose)
        return;
    if (FSavePosToIni && isVisible())
        SavePlacement();
    QDialog::done(result);
}
