/*
 * Sizes a scroll area around its panel: the preferred size shows the whole panel, the minimum
 * height just its first non-empty layout item. Both widths reserve the vertical bar's extent, so
 * the bar takes nothing from the panel when it appears.
 */
#include "tables/panelscrollarea.h"

#include "app/frame/scrollareaguard.h"

#include <QLayout>
#include <QScrollBar>
#include <QStyle>

PanelScrollArea::PanelScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With a fixed width policy and no horizontal bar, a panel wider than sizeHint() says could
    // not be reached by scrolling.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    new ScrollAreaGuard(this);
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
            // The item of a hidden widget is empty and takes no room, so the first one that shows
            // sets the height. If none does, the panel's own minimum height stays.
            if (item->isEmpty())
                continue;
            height = item->sizeHint().height() + margins.top() + margins.bottom();
            break;
        }
    }
    return QSize(width, height + frame);
}
