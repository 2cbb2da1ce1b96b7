#pragma once

// Restoring a layout into a main window: its geometry (Qt's, or placed on a screen when Qt
// refuses the block or it holds rectangles that do not lie on a screen) and its dock and
// tool-bar state. Whatever the file holds, the window then lies within the available area of a
// screen, unless its minimum size is larger than that area.
// A window restored while hidden is not yet at the size it will have on screen (maximized, or
// as the window manager frames it); its docks would keep the sizes squeezed into the hidden
// window's layout, and the window manager would take floating docks shown before the window
// for windows of their own. Once the window is exposed at its final size, the state is
// restored once more and the floating docks are put on screen again as windows of this one.

#include <QByteArray>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;
class QMainWindow;
class QWindow;

namespace layoutfile {
struct SavedWindow;
}

class LayoutRestore : public QObject
{
    Q_OBJECT
public:
    explicit LayoutRestore(QMainWindow *window);

    // Restores the window geometry from `geometry` (placing the window on a screen whatever the
    // block holds) and the dock state from `state`. True when the state was restored; false
    // leaves the window (its geometry and maximized or full-screen state) and its docks as they
    // were and says in `why` (when given) what was wrong with the state, as the end of a
    // sentence about the layout file.
    bool restore(const QByteArray &geometry, const QByteArray &state, QString *why = nullptr);

    // Whether a state is waiting for the window to be exposed at its final size.
    bool pending() const { return !m_pendingState.isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOnScreen(const layoutfile::SavedWindow &saved);
    // The window, unless maximized or full screen, moved and shrunk into its screen's area.
    void keepOnScreen();
    // The window is on screen at its final size: the state once more, then the floating docks.
    void settle();

    QMainWindow *m_window;
    QPointer<QWindow> m_watched;
    QByteArray m_pendingState;
    bool m_pendingMaximized = false;
    bool m_settleQueued = false;
    QMargins m_frameMargins;  // as saved with the layout restored last
    bool m_keepOnScreenPending = false;  // a layout was restored since the window settled
};
