#include "app/layout/windowfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace windowfit {

namespace {

struct Span {
    qint64 start;
    qint64 length;
};

// One direction of the fit. A rectangle read from a layout file may run from INT_MIN to
// INT_MAX, whose length an int does not hold: the arithmetic is done in 64 bits, and the
// result lies within the area, so it is an int again.
Span fitSpan(const Span &wanted, qint64 least, const Span &area)
{
    const qint64 room = qMax<qint64>(area.length, 1);
    const qint64 length = qBound(qMin(qMax<qint64>(least, 1), room), wanted.length, room);
    qint64 start = wanted.start;
    if (start + length > area.start + room)
        start = area.start + room - length;
    if (start < area.start)
        start = area.start;
    return {start, length};
}

} // namespace

QRect fitted(const QRect &wanted, const QMargins &givenFrame, const QRect &available,
             const QSize &least)
{
    // Margins read from a layout file may be anything: none is negative or takes more than a
    // quarter of the area, so that the area left for the window stays within it.
    const auto bounded = [](int margin, int extent) {
        return int(qBound<qint64>(0, margin, qMax(0, extent / 4)));
    };
    const QMargins frame(bounded(givenFrame.left(), available.width()),
                         bounded(givenFrame.top(), available.height()),
                         bounded(givenFrame.right(), available.width()),
                         bounded(givenFrame.bottom(), available.height()));
    const qint64 areaLeft = qint64(available.left()) + frame.left();
    const qint64 areaTop = qint64(available.top()) + frame.top();
    const Span across = fitSpan({wanted.left(), qint64(wanted.right()) - wanted.left() + 1},
                                least.width(),
                                {areaLeft, qint64(available.right()) - frame.right() - areaLeft + 1});
    const Span down = fitSpan({wanted.top(), qint64(wanted.bottom()) - wanted.top() + 1},
                              least.height(),
                              {areaTop, qint64(available.bottom()) - frame.bottom() - areaTop + 1});
    // Whatever the area claims, a window is no larger than a widget can be and lies within
    // reach of one: its corners are ints, and so are its width and height computed from them.
    const auto start = [](qint64 v) {
        return int(qBound<qint64>(-QWIDGETSIZE_MAX, v, QWIDGETSIZE_MAX));
    };
    const auto length = [](qint64 v) { return int(qBound<qint64>(1, v, QWIDGETSIZE_MAX)); };
    return QRect(start(across.start), start(down.start), length(across.length),
                 length(down.length));
}

QRect availableArea(const QWidget *window, const QRect &wanted)
{
    // A hidden window's own screen is not always the one its geometry lies on.
    const QScreen *screen = nullptr;
    if (wanted.isValid())
        screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

QVector<QRect> availableAreas()
{
    QVector<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

void keepOnScreen(QWidget *window, const QMargins &frame)
{
    if (window->isMaximized() || window->isFullScreen())
        return;
    const QRect placed = fitted(window->geometry(), frame, availableArea(window),
                                window->minimumSizeHint());
    if (placed != window->geometry())
        window->setGeometry(placed);
}

QMargins frameMargins(const QWidget *window)
{
    if (window->isVisible() && window->testAttribute(Qt::WA_WState_Created)) {
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        const QMargins own(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
        if (!own.isNull())
            return own;
    }
    // Borders of up to 8 pixels; title bars are as tall as the style's or a few pixels more.
    const int border = 8;
    return QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border,
                    border, border);
}

} // namespace windowfit
