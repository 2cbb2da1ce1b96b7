#pragma once

// The dock and tool-bar state of a layout file (QMainWindow::saveState) checked before Qt is
// given it. A layout file travels between machines and can be damaged; Qt's own reader trusts
// parts of the state it reads (a dock area's number is used as an index unchecked), so a
// damaged state could bring the program down at start instead of being refused.

#include <QByteArray>
#include <QString>

namespace dockstate {

// How deep dock areas may nest their splits and tab groups in a state that is accepted; a
// window arranged by hand stays far below this.
constexpr int kMaxNesting = 32;

// Whether `state` is a state of the given version that Qt can read safely: the version
// header, then tool-bar and dock blocks whose markers, numbers and lengths all fit, dock areas
// named by their numbers 0 to 3, nesting within kMaxNesting, nothing after the last block.
// When not, `why` (when given) says what does not fit.
bool wellFormed(const QByteArray &state, int version, QString *why = nullptr);

} // namespace dockstate
