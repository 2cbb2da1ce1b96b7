#pragma once

// The wheel over a scroll area scrolls it. A spin box, date-time edit or combo box in the area
// takes wheel steps only while it has the focus, and the wheel does not give it the focus:
// rolling the wheel past such a control scrolls on and leaves its value (a send time, a field
// of the next command) alone. This holds for every control in the area, also for those placed
// there after the guard was set.

#include <QObject>

class QScrollArea;
class QWidget;

class ScrollWheelGuard : public QObject
{
    Q_OBJECT
public:
    // Guards `area` for as long as the area lives (the guard is its child).
    explicit ScrollWheelGuard(QScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Watches `widget` and its descendants: their children to come, their polish, their wheel.
    void m_watch(QWidget *widget);

    QScrollArea *m_area;
};
