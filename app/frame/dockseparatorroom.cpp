#include "app/frame/dockseparatorroom.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QStyle>

namespace {

// Whether a dock lies in `area` of the window, docked and not hidden.
bool areaHoldsDock(const QMainWindow *window, Qt::DockWidgetArea area)
{
    const QList<QDockWidget *> docks =
        window->findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QDockWidget *dock : docks) {
        if (!dock->isHidden() && !dock->isFloating()
            && window->dockWidgetArea(const_cast<QDockWidget *>(dock)) == area)
            return true;
    }
    return false;
}

} // namespace

DockSeparatorRoom::DockSeparatorRoom(QMainWindow *window)
    : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

QSize DockSeparatorRoom::neededMinimum(const QMainWindow *window)
{
    QSize size = window->layout()->totalMinimumSize();
    // A central widget takes the separators into the layout's own minimum.
    const QWidget *central = window->centralWidget();
    if (central && !central->isHidden())
        return size;
    const int separator =
        window->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, window);
    if (areaHoldsDock(window, Qt::LeftDockWidgetArea)
        && areaHoldsDock(window, Qt::RightDockWidgetArea))
        size.rwidth() += separator;
    return size;
}

bool DockSeparatorRoom::eventFilter(QObject *watched, QEvent *event)
{
    // The layout has taken the request before the filters see it: its minimum is current.
    if (watched == m_window && event->type() == QEvent::LayoutRequest)
        m_apply();
    return false;
}

void DockSeparatorRoom::m_apply()
{
    if (!m_window->layout())
        return;
    const QSize needed = neededMinimum(m_window);
    if (m_window->minimumSize() != needed)
        m_window->setMinimumSize(needed);
}
