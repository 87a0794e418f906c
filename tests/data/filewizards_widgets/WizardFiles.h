#pragma once
// Helpers of the wizard tests: a scratch folder of files, children by name,
// and the screenshot folder (LM_SCREENSHOT_DIR) to look at the windows.

#include "tests/support/QtPrinters.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace lm::test {

inline QString WriteWizardFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return file.fileName();
}

template <typename W>
W* ChildNamed(QObject* parent, const char* name)
{
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The cell editor open in an item view (closed ones linger until deleted).
template <typename W>
W* OpenCellEditor(QAbstractItemView* view)
{
    for (W* w : view->findChildren<W*>())
        if (w->isVisible())
            return w;
    return nullptr;
}

inline void SaveWizardScreenshot(QWidget& widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("LM_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace lm::test
