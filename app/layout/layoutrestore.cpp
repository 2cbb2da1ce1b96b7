#include "app/layout/layoutrestore.h"

#include "app/layout/dockstatecheck.h"
#include "app/layout/layoutfile.h"
#include "app/layout/windowfit.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

LayoutRestore::LayoutRestore(QMainWindow *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool LayoutRestore::restore(const QByteArray &geometry, const QByteArray &state, QString *why)
{
    // A layout that is refused changes nothing of the window: the state is checked, and read by
    // Qt, before the geometry is applied. Qt's reader trusts parts of what it reads, so the
    // check comes first.
    QString damage;
    if (state.isEmpty() || !dockstate::wellFormed(state, 0, &damage)) {
        if (why) {
            *why = state.isEmpty() ? tr("it holds no dock arrangement")
                                   : tr("its dock arrangement is damaged (%1)").arg(damage);
        }
        m_pendingState.clear();
        return false;
    }

    // Then Qt's own reading of the state, before anything of the window changes: a window
    // resized or maximized on screen settles only later, so a geometry applied first could not
    // be taken back once Qt refused the state after all.
    const QSize sizeBefore = m_window->size();
    if (!m_window->restoreState(state, 0)) {
        if (why)
            *why = tr("its dock arrangement was refused");
        m_pendingState.clear();
        return false;
    }

    // Qt is given the geometry only when every rectangle it would take from it lies on a
    // screen: it makes a window as large and as far off as the block says. Any other block,
    // and one Qt refuses (saved on a screen of quite another width), is placed here instead.
    const layoutfile::SavedWindow saved = layoutfile::readGeometry(geometry);
    if (!layoutfile::fitsScreens(saved, windowfit::availableAreas())
        || !m_window->restoreGeometry(geometry))
        placeOnScreen(saved);
    // The docks were fitted into the window at its old size: a shown window now of another
    // size gets them at their saved sizes once more. (A hidden one does once it is shown.)
    if (m_window->isVisible() && m_window->size() != sizeBefore)
        m_window->restoreState(state, 0);
    m_frameMargins = saved.frameMargins;
    m_pendingState = m_window->isVisible() ? QByteArray() : state;
    m_pendingMaximized = m_window->isMaximized() || m_window->isFullScreen();
    // The docks may have made the window larger than the block said; once on screen, they may
    // once more.
    keepOnScreen();
    m_keepOnScreenPending = true;
    return true;
}

void LayoutRestore::keepOnScreen()
{
    // The frame the window has once it is framed on screen, else the one saved with the
    // layout, else as much as most window managers draw.
    const bool framed = m_window->isVisible() && m_window->testAttribute(Qt::WA_WState_Created);
    windowfit::keepOnScreen(m_window, framed || m_frameMargins.isNull()
                                          ? windowfit::frameMargins(m_window)
                                          : m_frameMargins);
}

void LayoutRestore::placeOnScreen(const layoutfile::SavedWindow &saved)
{
    // The saved normal geometry (the current one when the block holds none), fitted into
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
    // A version-3 block of a window neither maximized nor full screen restores the window to
    // its geometry without the frame.
    const bool clientHeld = saved.valid && saved.version >= 3 && states == others
                            && saved.client.isValid();
    const QRect normal = clientHeld ? saved.client
                         : saved.valid && saved.normal.isValid() ? saved.normal
                                                                 : m_window->normalGeometry();
    const QMargins frame =
        saved.frameMargins.isNull() ? windowfit::frameMargins(m_window) : saved.frameMargins;
    m_window->setWindowState(others);
    m_window->setGeometry(windowfit::fitted(normal, frame,
                                            windowfit::availableArea(m_window, normal),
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
    if (m_keepOnScreenPending) {
        m_keepOnScreenPending = false;
        keepOnScreen();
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
