// The settings frame of a connection as the dataset dialog shows it, and its
// named controls, for tests that work a frame with keys and clicks.
#pragma once

#include "data/connections_widgets/ConnectionFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace frame_test {

// A frame for the connection at the dataset dialog's panel size, shown and
// filled from the connection.
inline std::unique_ptr<TConnectionFrame> ShownFrame(TConnection& connection)
{
    InstallConnectionWidgets();
    std::unique_ptr<TConnectionFrame> frame(CreateFrame(connection));
    EXPECT_NE(frame, nullptr);
    frame->resize(590, 266);
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->WriteFrame();
    return frame;
}

template <typename W>
W* Child(QWidget* parent, const char* name)
{
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace frame_test
