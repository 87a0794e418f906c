#pragma once
// Moving the mouse over a widget with no button held. QTest::mouseMove
// reaches widgets only through the platform cursor, which the offscreen
// platform does not move, so hover tests send the move event themselves
// (Enter and Leave are left to the test as well).

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace lm::test {

inline void HoverMove(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace lm::test
