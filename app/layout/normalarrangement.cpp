/*
 * Snapshots a main window's dock state as it leaves its normal size and puts it back on return,
 * provided docks and tool bars still have the same outline. An event filter drives this: a change
 * to maximized or full screen fills the snapshot, the change back arms the restore, and the next
 * resize queues it. The restore runs from the event loop and uses the snapshot up.
 */
#include "app/layout/normalarrangement.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace {

constexpr Qt::WindowStates kLarge = Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

NormalArrangement::NormalArrangement(QMainWindow *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

// Builds sorted text, so the order in which children or tabs are found makes no difference: a dock
// log in the bottom area, tabbed with find, gives log:8:0:find, and a tool bar main at the top
// main@4.
QString NormalArrangement::outline(const QMainWindow &window)
{
    QStringList docks;
    for (QDockWidget *dock : window.findChildren<QDockWidget *>()) {
        if (dock->isHidden())
            continue;
        QStringList tabs;
        for (QDockWidget *tab : window.tabifiedDockWidgets(dock))
            tabs << tab->objectName();
        std::sort(tabs.begin(), tabs.end());
        docks << QStringLiteral("%1:%2:%3:%4")
                     .arg(dock->objectName())
                     .arg(int(window.dockWidgetArea(dock)))
                     .arg(dock->isFloating() ? 1 : 0)
                     .arg(tabs.join(QLatin1Char(',')));
    }
    for (QToolBar *bar : window.findChildren<QToolBar *>()) {
        // The search reaches all levels, so a tool bar inside a dock is left out here.
        if (bar->parentWidget() == &window && !bar->isHidden())
            docks << QStringLiteral("%1@%2").arg(bar->objectName()).arg(int(window.toolBarArea(bar)));
    }
    std::sort(docks.begin(), docks.end());
    return docks.join(QLatin1Char(';'));
}

bool NormalArrangement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates now = m_window->windowState();
        // Going from maximized to full screen matches neither branch, so the snapshot of the
        // normal size survives until the window is normal again.
        if (!(old & kLarge) && (now & kLarge) && m_window->isVisible()
            && !(now & Qt::WindowMinimized)) {
            // The window was laid out at its normal size until now.
            m_state = m_window->saveState();
            m_outline = outline(*m_window);
            m_normalSize = m_window->size();
            m_restoring = false;
        } else if ((old & kLarge) && !(now & (kLarge | Qt::WindowMinimized))) {
            m_restoring = !m_state.isEmpty();
            // The window may have its normal size already.
            if (m_restoring && m_window->size() == m_normalSize) {
                // No resize need follow in this case, so waiting for one could leave the restore
                // undone.
                m_restoring = false;
                QTimer::singleShot(0, this, &NormalArrangement::m_restore);
            }
        }
    } else if (event->type() == QEvent::Resize && m_restoring) {
        m_restoring = false;
        // Once the window's own resize is handled and its layout has the new size.
        QTimer::singleShot(0, this, &NormalArrangement::m_restore);
    }
    return false;
}

void NormalArrangement::m_restore()
{
    const QByteArray state = m_state;
    m_state.clear();
    if (state.isEmpty() || (m_window->windowState() & kLarge))
        return;
    if (outline(*m_window) == m_outline)
        m_window->restoreState(state);
}
