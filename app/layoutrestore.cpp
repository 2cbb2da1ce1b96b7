#include "app/layoutrestore.h"

#include "app/dockstatecheck.h"
#include "app/layoutfile.h"
#include "app/windowfit.h"

#include <QDebug>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

LayoutRestore::LayoutRestore(QMainWindow *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool LayoutRestore::restore(const QByteArray &geometry, const QByteArray &state)
{
    // Qt refuses a geometry saved on a screen of quite another width: the window is then placed
    // on the screen it has, and the docks are restored all the same. Nor is Qt given a block
    // whose rectangles no screen could have.
    const layoutfile::SavedWindow saved = layoutfile::readGeometry(geometry);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->virtualGeometry().size() : QSize();
    if ((saved.valid && !layoutfile::fitsScreens(saved, desktop))
        || !m_window->restoreGeometry(geometry))
        placeOnScreen(saved);

    // The state is checked first: Qt's reader trusts parts of what it reads.
    QString why;
    const bool wellFormed = !state.isEmpty() && dockstate::wellFormed(state, 0, &why);
    if (!state.isEmpty() && !wellFormed)
        qWarning().noquote() << tr("The layout's dock arrangement is damaged (%1); it is not "
                                   "restored")
                                    .arg(why);
    const bool restored = wellFormed && m_window->restoreState(state, 0);
    m_pendingState = restored && !m_window->isVisible() ? state : QByteArray();
    m_pendingMaximized = m_window->isMaximized() || m_window->isFullScreen();
    return restored;
}

void LayoutRestore::placeOnScreen(const layoutfile::SavedWindow &saved)
{
    // The saved normal geometry (the current one when the block says nothing), fitted into
    // this screen and no smaller than the window's minimum; then maximized or full screen
    // again as saved.
    const Qt::WindowStates others =
        m_window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen);
    Qt::WindowStates states = m_window->windowState();
    if (saved.valid) {
        states = others;
        if (saved.fullScreen)
            states |= Qt::WindowFullScreen;
        else if (saved.maximized)
            states |= Qt::WindowMaximized;
    }
    const QRect normal =
        saved.valid && saved.normal.isValid() ? saved.normal : m_window->normalGeometry();
    const QMargins frame =
        saved.frameMargins.isNull() ? windowfit::frameMargins(m_window) : saved.frameMargins;
    m_window->setWindowState(others);
    m_window->setGeometry(windowfit::fitted(normal, frame, windowfit::availableArea(m_window),
                                            m_window->minimumSizeHint()));
    if (states != others)
        m_window->setWindowState(states);
}

bool LayoutRestore::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        // The platform window exists once the window is shown: its exposure is what tells
        // that the window manager has the window on screen.
        if (event->type() == QEvent::Show && m_window->windowHandle()
            && m_watched != m_window->windowHandle()) {
            if (m_watched)
                m_watched->removeEventFilter(this);
            m_watched = m_window->windowHandle();
            m_watched->installEventFilter(this);
        }
        // Left maximized before it was exposed maximized: the state waits no more.
        if (event->type() == QEvent::WindowStateChange && m_window->isVisible()
            && !m_window->isMaximized() && !m_window->isFullScreen())
            m_pendingMaximized = false;
    } else if (watched == m_watched && event->type() == QEvent::Expose && !m_settleQueued
               && m_watched->isExposed()) {
        m_settleQueued = true;
        QTimer::singleShot(0, this, &LayoutRestore::settle);
    } else if (watched == m_watched && event->type() == QEvent::Hide) {
        m_settleQueued = false;
    }
    return QObject::eventFilter(watched, event);
}

void LayoutRestore::settle()
{
    if (!m_window->isVisible() || !m_watched || !m_watched->isExposed())
        return;
    // A window shown maximized settles once it is maximized on screen.
    if (m_pendingMaximized && !m_window->isMaximized() && !m_window->isFullScreen()) {
        m_settleQueued = false;
        return;
    }
    if (!m_pendingState.isEmpty()) {
        const QByteArray state = m_pendingState;
        m_pendingState.clear();
        m_window->restoreState(state, 0);
    }
    // Floating docks shown before the window came up before it, and the window manager took
    // them for windows of their own, not of this one, which was not on screen yet. Each is
    // put on screen once more, now as a window of this one, and raised above it.
    for (QDockWidget *dock : m_window->findChildren<QDockWidget *>()) {
        if (!dock->isFloating() || !dock->isVisible() || !dock->isWindow())
            continue;
        QWindow *const own = dock->windowHandle();
        if (own && own->transientParent() != m_watched) {
            own->setTransientParent(m_watched);
            dock->hide();
            dock->show();
        }
        dock->raise();
    }
}
