#pragma once

// A main window without a central widget lays a separator between its left and right dock areas,
// but the minimum width its layout reports leaves that separator out: at its minimum width the
// right area is narrower than its widest dock needs, and that dock's right edge, its close button
// included, lies outside the window. This filter holds the window's minimum at the layout's
// minimum plus that separator. (Top and bottom areas are held apart by the layout's own minimum.)

#include <QObject>

class QMainWindow;

class DockSeparatorRoom : public QObject
{
    Q_OBJECT
public:
    // Watches `window` (and is its child) from now on.
    explicit DockSeparatorRoom(QMainWindow *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The minimum size the window needs: its layout's minimum, one separator wider when docks
    // stand on both sides.
    static QSize neededMinimum(const QMainWindow *window);

private:
    void m_apply();

    QMainWindow *m_window;
};
