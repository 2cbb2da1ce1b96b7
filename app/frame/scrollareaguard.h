#pragma once

// What a scroll area of a dock keeps for the controls it holds, also for those placed there
// after the guard was set:
// - The wheel over the area scrolls it. A spin box, date-time edit or combo box in the area
//   takes wheel steps only while it has the focus, and the wheel does not give it the focus:
//   rolling the wheel past such a control scrolls on and leaves its value (a send time, a field
//   of the next command) alone.
// - A control the keyboard gives the focus (Tab, Shift+Tab) is scrolled into sight: a button
//   out of view never holds the focus unseen, for Space to press it.

#include <QObject>

class QScrollArea;
class QWidget;

class ScrollAreaGuard : public QObject
{
    Q_OBJECT
public:
    // Guards `area` for as long as the area lives (the guard is its child).
    explicit ScrollAreaGuard(QScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Watches `widget` and its descendants: their children to come, their polish, their wheel.
    void m_watch(QWidget *widget);

    QScrollArea *m_area;
};
