/*
 * Shrinks and shifts a window rectangle so that the window and its frame stay inside a screen's
 * available area. The caller passes the area and margins to the fitting step, which itself queries
 * no window or screen.
 */
#include "app/windowfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace windowfit {

QRect fitted(const QRect &wanted, const QMargins &frame, const QRect &available)
{
    const QRect area = available.marginsRemoved(frame);
    // The size is capped first, so moving suffices afterwards: with area x 8..1911, a 400 wide
    // window at 1800 moves to 1512.
    QRect out(wanted.topLeft(), wanted.size().boundedTo(area.size()).expandedTo(QSize(1, 1)));
    if (out.right() > area.right())
        out.moveRight(area.right());
    if (out.bottom() > area.bottom())
        out.moveBottom(area.bottom());
    // Left and top come last, so they win if even the 1x1 minimum does not fit.
    if (out.left() < area.left())
        out.moveLeft(area.left());
    if (out.top() < area.top())
        out.moveTop(area.top());
    return out;
}

QRect availableArea(const QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget *window)
{
    if (window->isVisible() && window->testAttribute(Qt::WA_WState_Created)) {
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        const QMargins own(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
        // All-zero margins count as unknown and fall through to the estimate.
        if (!own.isNull())
            return own;
    }
    // Borders of up to 8 pixels; title bars are as tall as the style's or a few pixels more.
    const int border = 8;
    return QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border,
                    border, border);
}

} // namespace windowfit
