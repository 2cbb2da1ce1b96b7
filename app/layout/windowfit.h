#pragma once

// A top-level window placed on the screen it has: a window sized before its screen was known,
// or saved on a larger screen, is shrunk and moved so that its frame lies within the screen's
// available area (the screen less task bars and panels).

#include <QMargins>
#include <QRect>
#include <QVector>

class QWidget;

namespace windowfit {

// The geometry (without frame) nearest `wanted` whose frame, `wanted` grown by `frame`, lies
// within `available`: the size bounded by what the area holds and at least `least` (as far as
// the area holds that), then moved in by the least distance. A window that fits already keeps
// its place. `wanted` may be any rectangle, one that spans the whole coordinate range or has
// no area among them (it then gets the least size).
QRect fitted(const QRect &wanted, const QMargins &frame, const QRect &available,
             const QSize &least = QSize(1, 1));

// The available area of the screen that holds the centre of `wanted` when one does, else of
// the screen that holds the centre of `window`, else of the screen Qt gives the window.
QRect availableArea(const QWidget *window, const QRect &wanted = QRect());

// The available areas of all screens.
QVector<QRect> availableAreas();

// Moves and shrinks `window`, unless maximized or full screen, so that its frame (its geometry
// grown by `frame`) lies within the available area of its screen, no smaller than its minimum
// size hint as far as the area holds that.
void keepOnScreen(QWidget *window, const QMargins &frame);

// The frame the window system gives `window`: its own once it has been framed on screen, else
// a title bar of the style's height and borders, as much as most window managers draw.
QMargins frameMargins(const QWidget *window);

} // namespace windowfit
