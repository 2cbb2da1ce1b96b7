#pragma once

// The layout file: one byte N, N bytes of window geometry (QWidget::saveGeometry), then the
// dock and tool-bar state (QMainWindow::saveState, version 0) up to the end of the file.

#include <QByteArray>
#include <QMargins>
#include <QRect>

namespace layoutfile {

// The largest geometry block the one-byte length can describe.
constexpr int MaxGeometrySize = 255;

// The bytes of a layout file. Returns false, leaving `out` alone, when the geometry block is
// longer than its length byte can say: such a file would be read back wrongly.
bool compose(const QByteArray &geometry, const QByteArray &state, QByteArray *out);

// Splits the bytes of a layout file into its geometry block and its state. False, leaving
// both alone, when the file ends before its length byte or within the geometry block.
bool split(const QByteArray &file, QByteArray *geometry, QByteArray *state);

// What a geometry block says about the window it was saved from. Qt refuses to restore a
// block saved on a screen of quite another width; the window is then placed from these.
struct SavedWindow {
    bool valid = false;
    QRect frame;  // the frame as saved (the whole screen area when maximized)
    // The window without its frame when neither maximized nor full screen; null when the
    // window was never shown so.
    QRect normal;
    bool maximized = false;
    bool fullScreen = false;
    // The window's frame margins as saved; null when the block does not hold them.
    QMargins frameMargins;
};

// Whether the rectangles of a valid block are ones a window on these screens can have had: no
// more than twice as large as `desktop` (all screens together) and corners within the range of
// widget sizes. Qt computes the sizes of the rectangles of a block it accepts in int, which a
// rectangle beyond that range overflows, and makes a window as large as any it is given.
bool fitsScreens(const SavedWindow &saved, const QSize &desktop);

// Reads a geometry block of QWidget::saveGeometry (versions 1 to 3); `valid` is false for
// anything else.
SavedWindow readGeometry(const QByteArray &geometry);

} // namespace layoutfile
