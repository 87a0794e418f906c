#pragma once
// Real keys and clicks for the smoke tests on an X server (xdotool), each
// followed by a short wait so the application handles them.

#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>

namespace lm::test {

inline void XdoSettle()
{
    QTest::qWait(150);
}

inline void Xdotool(const QStringList& args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
    XdoSettle();
}

inline void XdoKey(const QString& key)
{
    Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
}

inline void XdoType(const QString& text)
{
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

inline void XdoClickAt(const QPoint& global)
{
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
             QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Gives a window the X focus and activates it.
inline void XdoFocusWindow(QWidget* window)
{
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});
    window->activateWindow();
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace lm::test
