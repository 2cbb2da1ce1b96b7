/*
 * Lays widgets out in a row that wraps, with one item that stretches. Size queries from Qt are
 * answered for a single row, while heightForWidth and setGeometry both go through arrange, first
 * to measure and then to place, so the height asked for matches the rows drawn. The index m_grows
 * decides which items must stay in the first row, and it has to follow each insertion and removal.
 * Empty items, such as hidden widgets, take neither width nor gap.
 */
#include "app/frame/wrappingrow.h"

#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

WrappingRowLayout::WrappingRowLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and QLayout does not delete those a subclass stores. The widgets
// themselves belong to their parent widget and are not deleted here.
WrappingRowLayout::~WrappingRowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrappingRowLayout::addWidget(QWidget *widget, bool grows)
{
    addChildWidget(widget);
    // Taken before the append, so the present size is the index the new item will get.
    if (grows)
        m_grows = m_items.size();
    addItem(new QWidgetItem(widget));
}

void WrappingRowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int WrappingRowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *WrappingRowLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which Qt relies on to end its walks over a
    // layout.
    return m_items.value(index);
}

QLayoutItem *WrappingRowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Keeps m_grows on the same item: if it is 2, taking item 0 makes it 1, and taking item 2
    // itself makes it -1, no growing item. The caller then owns the returned item.
    if (index == m_grows)
        m_grows = -1;
    else if (index < m_grows)
        --m_grows;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int WrappingRowLayout::horizontalGap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget *owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner)
                 : 6;
}

void WrappingRowLayout::setRowSpacing(int pixels)
{
    m_rowSpacing = pixels;
    invalidate();
}

int WrappingRowLayout::verticalGap() const
{
    // Zero is a real gap; a negative value falls through to the layout's spacing, then to the
    // style.
    if (m_rowSpacing >= 0)
        return m_rowSpacing;
    if (spacing() >= 0)
        return spacing();
    const QWidget *owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, owner)
                 : 6;
}

// Widths 100, 50 and 30 with a gap of 6 give 180 + 12 = 192, before margins.
QSize WrappingRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
        ++shown;
    }
    if (shown > 1)
        width += (shown - 1) * horizontalGap();
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

QSize WrappingRowLayout::minimumSize() const
{
    // The first row's items at their least widths, or the widest later item.
    int first = 0;
    int widest = 0;
    int height = 0;
    int shownFirst = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const QLayoutItem *item = m_items.at(i);
        if (item->isEmpty())
            continue;
        height = qMax(height, item->minimumSize().height());
        // With item 1 growing, least widths 40, 60, 90 and 120 and a gap of 6, the first row needs
        // 106 and the widest later item 120, so 120 wins. Without a growing item m_grows is -1 and
        // every item counts as a later one.
        if (i <= m_grows) {
            first += item->minimumSize().width();
            ++shownFirst;
        } else {
            widest = qMax(widest, item->minimumSize().width());
        }
    }
    if (shownFirst > 1)
        first += (shownFirst - 1) * horizontalGap();
    const QMargins margins = contentsMargins();
    return QSize(qMax(first, widest) + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

Qt::Orientations WrappingRowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool WrappingRowLayout::hasHeightForWidth() const
{
    return true;
}

int WrappingRowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return arrange(QRect(0, 0, width, 0), false) + margins.top() + margins.bottom();
}

void WrappingRowLayout::setGeometry(const QRect &rect)
{
    // Must come first: contentsRect() is worked out from the rectangle stored here.
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int WrappingRowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    // contentsRect() has already lost the margins; the bare width from heightForWidth has not.
    const QRect area = apply ? rect : rect.adjusted(margins.left(), 0, -margins.right(), 0);
    const int gapX = horizontalGap();
    const int gapY = verticalGap();

    // Rows of item indexes; the first holds everything up to the growing item.
    struct Row {
        QList<int> items;
        int used = 0;  // preferred widths and gaps; the growing item at its least width
    };
    QList<Row> rows;
    const auto widthOf = [&](int i) {
        return i == m_grows ? m_items.at(i)->minimumSize().width()
                            : m_items.at(i)->sizeHint().width();
    };
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->isEmpty())
            continue;
        const int width = widthOf(i);
        const bool keepsWithFirst = i <= m_grows;
        // In a width of 200 with 120 used and a gap of 6, an item of 70 fits (196) and one of 80
        // (206) starts a new row. Items up to the growing one never wrap, even when they overflow.
        if (rows.isEmpty()
            || (!keepsWithFirst && rows.last().used + gapX + width > area.width())) {
            rows.append(Row());
        } else {
            rows.last().used += gapX;
        }
        rows.last().items.append(i);
        rows.last().used += width;
    }

    int y = area.top();
    for (int r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        int height = 0;
        for (int i : row.items)
            height = qMax(height, m_items.at(i)->sizeHint().height());
        if (apply) {
            const int spare = qMax(0, area.width() - row.used);
            int x = area.left();
            for (int i : row.items) {
                QLayoutItem *item = m_items.at(i);
                int width = widthOf(i) + (i == m_grows ? spare : 0);
                // right() is the last pixel inside, hence the + 1. An item that would pass the
                // edge is cut there, and one that starts beyond it gets a width of zero through
                // qMax.
                width = qMin(width, area.right() + 1 - x);
                width = qMin(width, item->maximumSize().width());
                item->setGeometry(QRect(x, y, qMax(0, width), height));
                x += width + gapX;
            }
        }
        y += height;
        if (r + 1 < rows.size())
            y += gapY;
    }
    return y - area.top();
}
