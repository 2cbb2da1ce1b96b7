#pragma once

// A row of widgets that goes on in further rows where its width is short: the items before
// and including the growing one (a filter field) always share the first row, where the
// growing one takes what the others leave; each later item follows on the row it fits in, at
// its preferred width, or starts a new row.
//
// Its preferred and least sizes are those of one row (the least width no less than its widest
// item), so the row never holds its window taller or a dock wider than one row would. The
// height that more rows need is asked through heightForWidth: in a vertical box beside a
// neighbour that stretches (a scroll area), the rows take that height from the neighbour.

#include <QLayout>
#include <QList>

class WrappingRowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit WrappingRowLayout(QWidget *parent = nullptr);
    ~WrappingRowLayout() override;

    // Adds `widget` at the end; `grows` makes it the one that takes the first row's spare
    // width (one at most: the last so marked).
    void addWidget(QWidget *widget, bool grows = false);

    // The gap between rows; by default the layout's spacing.
    void setRowSpacing(int pixels);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in `rect` (only measures when `apply` is false) and returns the
    // height the rows take.
    int arrange(const QRect &rect, bool apply) const;
    int horizontalGap() const;
    int verticalGap() const;

    QList<QLayoutItem *> m_items;
    int m_grows = -1;
    int m_rowSpacing = -1;
};
