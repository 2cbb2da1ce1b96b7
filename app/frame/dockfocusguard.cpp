#include "app/frame/dockfocusguard.h"

#include <QChildEvent>
#include <QDockWidget>
#include <QEvent>
#include <QMetaObject>

DockFocusGuard::DockFocusGuard(QDockWidget *dock) : QObject(dock), m_dock(dock)
{
    connect(dock, &QDockWidget::visibilityChanged, this, &DockFocusGuard::setInSight);
    // A content set while the dock is out of sight is handed over once it is in place.
    dock->installEventFilter(this);
}

bool DockFocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dock && event->type() == QEvent::ChildAdded && !m_inSight
        && static_cast<QChildEvent *>(event)->child()->isWidgetType())
        QMetaObject::invokeMethod(this, &DockFocusGuard::apply, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void DockFocusGuard::setInSight(bool inSight)
{
    m_inSight = inSight;
    apply();
}

void DockFocusGuard::apply()
{
    QWidget *content = m_dock->widget();
    // A content replaced meanwhile gets back what it had.
    if (m_disabled && m_disabled != content) {
        m_disabled->setEnabled(true);
        m_disabled = nullptr;
    }
    if (m_inSight) {
        if (m_disabled) {
            m_disabled->setEnabled(true);
            m_disabled = nullptr;
        }
        return;
    }
    // A content its owner disabled stays the owner's to enable.
    if (!content || m_disabled == content || content->testAttribute(Qt::WA_ForceDisabled))
        return;
    QWidget *focus = content->window()->focusWidget();
    const bool focusInside = focus && (focus == content || content->isAncestorOf(focus));
    // Disabling takes the focus away from a control inside; it goes on once the main window
    // has finished its arrangement, when the dock that took this one's place is in sight.
    content->setEnabled(false);
    m_disabled = content;
    if (focusInside)
        QMetaObject::invokeMethod(this, &DockFocusGuard::moveFocusOn, Qt::QueuedConnection);
}

void DockFocusGuard::moveFocusOn()
{
    QWidget *window = m_dock->window();
    // Something took the focus meanwhile, or the dock is back in sight.
    if (window->focusWidget() || m_inSight)
        return;
    // The next Tab stop after the dock, as the Tab key finds it.
    for (QWidget *w = m_dock->nextInFocusChain(); w && w != m_dock; w = w->nextInFocusChain()) {
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && !w->focusProxy() && w->isVisible() && w->isEnabled()
            && !m_dock->isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
