#include "tables/panelscrollarea.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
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

PanelScrollArea::PanelScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The panel becomes the viewport's child (setWidget): from there on it is watched, and
    // so is every widget below it.
    viewport()->installEventFilter(this);
}

void PanelScrollArea::m_watch(QWidget *widget)
{
    widget->installEventFilter(this);  // once, however often it is asked
    keepWheelFocusOff(widget);
    const QList<QWidget *> below = widget->findChildren<QWidget *>();
    for (QWidget *child : below) {
        child->installEventFilter(this);
        keepWheelFocusOff(child);
    }
}

bool PanelScrollArea::eventFilter(QObject *watched, QEvent *event)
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
        if (viewport()->isAncestorOf(static_cast<QWidget *>(watched)))
            keepWheelFocusOff(static_cast<QWidget *>(watched));
        break;
    case QEvent::Wheel: {
        // A control moved out of the panel keeps the filter but is left alone.
        auto *control = static_cast<QWidget *>(watched);
        if (stepsOnWheel(control) && !control->hasFocus() && viewport()->isAncestorOf(control)) {
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

int PanelScrollArea::m_barWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

QSize PanelScrollArea::sizeHint() const
{
    const QWidget *panel = widget();
    if (!panel)
        return QScrollArea::sizeHint();
    const QSize inner = panel->sizeHint().expandedTo(panel->minimumSizeHint());
    const int frame = 2 * frameWidth();
    return QSize(inner.width() + m_barWidth() + frame, inner.height() + frame);
}

QSize PanelScrollArea::minimumSizeHint() const
{
    const QWidget *panel = widget();
    if (!panel)
        return QScrollArea::minimumSizeHint();
    const int frame = 2 * frameWidth();
    const int width = panel->minimumSizeHint().width() + m_barWidth() + frame;
    // The first item of the panel's layout and the margins around it.
    int height = panel->minimumSizeHint().height();
    if (const QLayout *layout = panel->layout()) {
        const QMargins margins = layout->contentsMargins();
        for (int i = 0; i < layout->count(); ++i) {
            const QLayoutItem *item = layout->itemAt(i);
            if (item->isEmpty())
                continue;
            height = item->sizeHint().height() + margins.top() + margins.bottom();
            break;
        }
    }
    return QSize(width, height + frame);
}
