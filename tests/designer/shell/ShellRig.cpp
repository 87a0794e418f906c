/*
 * Builds the designer's main window for window tests and drives it the way a user would. The
 * constructor runs an optional hook first, sends every report preview to a counter and an optional
 * callback, then creates the data module and the main form, shows the form and waits until it is
 * exposed. The placement helpers trigger a palette button, click a view, and return the host
 * form's last component as the new object. The destructor can save a screenshot, clears the
 * modified flag, and tears down the form before the data module. It then removes the preview
 * handler and restores the working folder.
 */
#include "tests/designer/shell/ShellRig.h"

#include "designer/surface/ControlView.h"
#include "designer/surface/DesignSurface.h"
#include "designer/surface/ReportDesigner.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/Report.h"
#include "engine/objects/Label.h"
#include "engine/base/FileUtils.h"
#include "ui/forms/BaseForm.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

ShellRig::ShellRig(const QStringList& arguments) : ShellRig(arguments, nullptr) {}

QString ShellRig::IniFileName()
{
    // Not AppFolderName(): before the first main form it is not set yet.
    return AppDataPath(TMainForm::SettingsFolder()) + QFileInfo(AppExeName()).completeBaseName() +
           QStringLiteral(".ini");
}

ShellRig::ShellRig(const QStringList& arguments, const std::function<void()>& beforeStart)
    : FFolderBefore(QDir::currentPath())
{
    // The hook runs before any window or data module exists, so whatever it writes is in place
    // when the form starts up.
    if (beforeStart)
        beforeStart();
    // The handler captures this, so the destructor must reset it to nullptr before the rig goes
    // away.
    SetReportPreviewHandler([this](TvxrReport* report) {
        ++Previews;
        if (OnPreview)
            OnPreview(report);
    });
    FDataModule = std::make_unique<TDataModule1>();
    // The form is given a raw pointer to the data module, so the data module must outlive the
    // form; the destructor resets them in that order.
    FForm = std::make_unique<TMainForm>(FDataModule.get(), arguments);
    FForm->resize(1000, 800);
    FForm->show();
    // EXPECT rather than ASSERT because a constructor cannot return early from the test.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
}

ShellRig::~ShellRig()
{
    // LM_SMOKE_SHOTS=<folder> keeps a picture of each test's window.
    const QString shots = qEnvironmentVariable("LM_SMOKE_SHOTS");
    if (!shots.isEmpty() && FForm)
        FForm->grab().save(shots + QLatin1Char('/') +
                           QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                           QStringLiteral(".png"));
    // The modified flag is cleared before the form is closed and destroyed.
    FForm->Designer()->SetModified(false);
    FForm->close();
    FForm.reset();
    FDataModule.reset();
    SetReportPreviewHandler(nullptr);
    // Restores the folder that was current at construction, whatever the form changed it to.
    QDir::setCurrent(FFolderBefore);
}

QWidget* ShellRig::View(const TControl* control) const
{
    QWidget* view = FForm->Surface()->ViewOf(control);
    EXPECT_TRUE(view);
    return view;
}

TvxrBand* ShellRig::PlaceBand(int y)
{
    FForm->PaletteButton(QStringLiteral("TvxrBand"))->trigger();
    TvxrPage* page = FForm->Surface()->Page();
    QTest::mouseClick(View(page), Qt::LeftButton, Qt::NoModifier, QPoint(100, y + 40));
    TvxrPageForm* host = FForm->Designer()->HostForm();
    // This takes the newest component of the host form, so it is only the band if the click really
    // created one.
    return ObjectCast<TvxrBand>(host->Components(host->ComponentCount() - 1));
}

TvxrLabel* ShellRig::PlaceLabel(TControl* band, QPoint pos)
{
    return ObjectCast<TvxrLabel>(PlaceObject(QStringLiteral("TvxrLabel"), band, pos));
}

TControl* ShellRig::PlaceObject(const QString& className, TControl* band, QPoint pos)
{
    FForm->PaletteButton(className)->trigger();
    QTest::mouseClick(View(band), Qt::LeftButton, Qt::NoModifier, pos);
    TvxrPageForm* host = FForm->Designer()->HostForm();
    return ObjectCast<TControl>(host->Components(host->ComponentCount() - 1));
}

void ShellRig::SaveAs(const QString& path)
{
    // The scripted dialog hands this path to the next file-name question, which is the one Save As
    // raises.
    FDialogs.AnswerFileName(path);
    FForm->acSaveAs->trigger();
}

QByteArray ShellRig::ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
