#include "app/frame/scrollareaguard.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QScrollArea>
#include <QWheelEvent>

namespace {

// A control whose value a wheel step changes.
bool stepsOnWheel(const QObject *object)
{
    return qobject_cast<const QAbstractSpinBox *>(object) || qobject_cast<const QComboBox *>(object);
}

// A wheel must not give such a control the focus; a policy without the wheel is left as it is.
void keepWheelFocusOff(QWidget *widget)
{
    if (stepsOnWheel(widget) && widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

ScrollAreaGuard::ScrollAreaGuard(QScrollArea *area) : QObject(area), m_area(area)
{
    // What the area scrolls becomes the viewport's child (setWidget): from there on it is
    // watched, and so is every widget below it.
    area->viewport()->installEventFilter(this);
    if (QWidget *content = area->widget())
        m_watch(content);
}

void ScrollAreaGuard::m_watch(QWidget *widget)
{
    widget->installEventFilter(this);  // once, however often it is asked
    keepWheelFocusOff(widget);
    const QList<QWidget *> below = widget->findChildren<QWidget *>();
    for (QWidget *child : below) {
        child->installEventFilter(this);
        keepWheelFocusOff(child);
    }
}

bool ScrollAreaGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // A widget still being made is not yet of its own class: its polish, before it is
        // first shown, sets its focus policy.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            m_watch(static_cast<QWidget *>(child));
        break;
    }
    case QEvent::Polish:
        if (m_area->viewport()->isAncestorOf(static_cast<QWidget *>(watched)))
            keepWheelFocusOff(static_cast<QWidget *>(watched));
        break;
    case QEvent::FocusIn: {
        // The keyboard's focus only: a click lands on what is in sight already, and a large
        // control (a plot) clicked must not make the area jump to its corner.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *control = static_cast<QWidget *>(watched);
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            && m_area->viewport()->isAncestorOf(control))
            m_area->ensureWidgetVisible(control);
        break;
    }
    case QEvent::Wheel: {
        // A control moved out of the area keeps the filter but is left alone.
        auto *control = static_cast<QWidget *>(watched);
        if (stepsOnWheel(control) && !control->hasFocus()
            && m_area->viewport()->isAncestorOf(control)) {
            // The viewport hands a wheel to the area, which scrolls.
            QCoreApplication::sendEvent(m_area->viewport(), event);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
