#pragma once

// Keeps the controls of a dock that is out of sight away from the keyboard focus.
//
// A dock that lies behind another dock's tab is not hidden: the main window moves it off its
// area and leaves it shown, so its controls stay in the Tab chain, keep their shortcuts and
// mnemonics, and a Space or Enter acts on a control that nobody sees. While the dock reports
// itself out of sight (its visibilityChanged signal: behind a tab, closed), the guard disables
// the dock's content; the content is then off the window or hidden, so nothing of it can be
// seen. Disabling keeps the enabled state and focus policy that each control has of its own, so
// every control comes back exactly as it was when the dock returns to sight. Focus that sat in
// the content moves on to the next Tab stop of the window.

#include <QObject>
#include <QPointer>

class QDockWidget;
class QWidget;

class DockFocusGuard : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of `dock` and follows its visibility from now on.
    explicit DockFocusGuard(QDockWidget *dock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setInSight(bool inSight);
    void apply();
    void moveFocusOn();

    QDockWidget *m_dock;
    bool m_inSight = true;
    // The content this guard disabled, until it enables it again.
    QPointer<QWidget> m_disabled;
};
