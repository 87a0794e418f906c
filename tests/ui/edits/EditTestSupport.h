#pragma once
// A window of data-entry edits for tests, shown and active on the offscreen
// platform, under the pinned locale and today of the validator tests, with
// refused keys counted instead of beeped.

#include "tests/ui/validators/ValidatorTestSupport.h"
#include "ui/controls/DropDownForm3.h"
#include "ui/edits/Edit.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace lm::test {

class EditWindowTest : public testing::Test
{
protected:
    FormatSettingsScope locale{EditLocale()};
    FixedNowScope now{PinnedNow()};
    int beeps = 0;
    std::unique_ptr<QWidget> window;

    void SetUp() override
    {
        SetEditBeepHook([this] { ++beeps; });
        window = std::make_unique<QWidget>();
        window->setGeometry(50, 50, 400, 260);
    }

    void TearDown() override
    {
        CloseDropDownForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        SetEditBeepHook(nullptr);
    }

    // A new edit of the window, placed in rows of 30 pixels.
    TvxEdit* AddEdit(const QString& name, TInputType type = TInputType::itString)
    {
        auto* edit = new TvxEdit(window.get());
        edit->setObjectName(name);
        edit->SetLabelCaption(name);
        edit->SetInputType(type);
        edit->move(10, 10 + 30 * FRows++);
        return edit;
    }

    void Show()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Focus into the edit as the user does (entering records its text).
    static void Enter(TvxCustomEdit* edit)
    {
        edit->Editor()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->Editor()->hasFocus());
    }

    static void Type(TvxCustomEdit* edit, const QString& keys) { QTest::keyClicks(edit->Editor(), keys); }
    static void Key(TvxCustomEdit* edit, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(edit->Editor(), key, modifiers);
    }
    static int SelStart(TvxCustomEdit* edit)
    {
        QLineEdit* e = edit->Editor();
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    }
    static int SelLength(TvxCustomEdit* edit) { return int(edit->Editor()->selectedText().length()); }
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private:
    int FRows = 0;
};

} // namespace lm::test
