#pragma once

// The layout file: one byte N, N bytes of window geometry (QWidget::saveGeometry), then the
// dock and tool-bar state (QMainWindow::saveState, version 0) up to the end of the file.

#include <QByteArray>

namespace layoutfile {

// The largest geometry block the one-byte length can describe.
constexpr int MaxGeometrySize = 255;

// The bytes of a layout file. Returns false, leaving `out` alone, when the geometry block is
// longer than its length byte can say: such a file would be read back wrongly.
bool compose(const QByteArray &geometry, const QByteArray &state, QByteArray *out);

} // namespace layoutfile
