#pragma once

// A main window without a central widget lays a separator between its left and right dock areas
// (and between its top and bottom ones), but the minimum size its layout reports leaves that
// separator out: at its minimum width the right area is narrower than its widest dock needs, and
// that dock's right edge, its close button included, lies outside the window. This filter holds
// the window's minimum at the layout's minimum plus the separators the layout will place.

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
    // stand on both sides, one separator higher when docks stand above and below.
    static QSize neededMinimum(const QMainWindow *window);

private:
    void m_apply();

    QMainWindow *m_window;
};
