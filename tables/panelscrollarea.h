#pragma once

// The scroll area of a table dock's side panel. It asks for the panel's whole width (and a
// vertical scroll bar beside it) and the panel's height, but needs no more height than the
// panel's first item: a dock in a crowded column shrinks to its first button and scrolls the
// rest of the panel, instead of raising the window's minimum height beyond the screen.
//
// The wheel scrolls the panel. A spin box, date-time edit or combo box in the panel takes wheel
// steps only while it has the focus, and the wheel does not give it the focus: rolling the
// wheel past such a control scrolls on and leaves its value alone. This holds for every
// control in the panel, also for those placed there after the panel was set.

#include <QScrollArea>

class PanelScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit PanelScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_barWidth() const;
    // Watches `widget` and its descendants: their children to come, their polish, their wheel.
    void m_watch(QWidget *widget);
};
