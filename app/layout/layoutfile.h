#pragma once

// The layout file: one byte N, N bytes of window geometry (QWidget::saveGeometry), then the
// dock and tool-bar state (QMainWindow::saveState, version 0) up to the end of the file.

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QVector>

namespace layoutfile {

// The largest geometry block the one-byte length can describe.
constexpr int MaxGeometrySize = 255;

// The largest layout file read: the geometry block and the state of many docks and tool bars
// take a few KB; anything larger is no layout this program wrote.
constexpr qint64 MaxFileSize = 1024 * 1024;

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
    int version = 0;  // the block's major version, 0 to 3
    QRect frame;  // the frame as saved (the whole screen area when maximized)
    // The window without its frame when neither maximized nor full screen; null when the
    // window was never shown so.
    QRect normal;
    // The window without its frame as it was (version 3 only; null before): what Qt restores a
    // window of a version-3 block to when it is neither maximized nor full screen.
    QRect client;
    bool maximized = false;
    bool fullScreen = false;
    // The window's frame margins as saved; null when the block does not hold them.
    QMargins frameMargins;
};

// Whether Qt may be given the block: it is valid and every rectangle Qt takes from it (the
// frame, the normal geometry and, in version 3, the geometry without the frame) is a proper
// rectangle lying within one of `areas` (the available areas of the screens), all of them
// within the same one. A block that passes restores a window that lies whole on a screen; any
// other is placed by the program instead, for Qt makes a window of whatever size it is given.
bool fitsScreens(const SavedWindow &saved, const QVector<QRect> &areas);

// Reads a geometry block of QWidget::saveGeometry in any of the versions Qt 5.15 restores (0 to
// 3); `valid` is false for anything else, and for a block that ends early.
SavedWindow readGeometry(const QByteArray &geometry);

} // namespace layoutfile
