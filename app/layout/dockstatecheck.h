#pragma once

// The dock and tool-bar state of a layout file (QMainWindow::saveState) checked before Qt is
// given it. A layout file travels between machines and can be damaged; Qt's own reader trusts
// parts of the state it reads, so a damaged state could bring the program down at start
// instead of being refused.
//
// The checker mirrors the state as Qt 5.15 writes and reads it: the version marker 0xff and the
// caller's version, then blocks of tool-bar lines (0xfe, and 0xfc with one number more for each
// tool bar), of the dock areas (0xfd) and of floating tab groups (0xf9), the dock areas made of
// sequences (0xfc) and tab groups (0xfa) of dock widgets (0xfb) and nested sequences. Of what
// it reads, it holds the state to what Qt 5.15 does not check itself:
// - a dock area's number must be 0 to 3: Qt takes it for an index into its four dock areas and
//   crashes on any other;
// - sequences nest at most kMaxNesting deep: Qt reads nested sequences recursively and runs out
//   of stack on a deep enough nesting;
// - a floating dock's and a floating tab group's window at most kMaxFloatingSize either way:
//   restored into a main window that is shown, Qt makes the window as large as the state says
//   (its backing store with it: gigabytes) before it holds it within the screen;
// - a floating tool bar's window (packed into the last two numbers of its entry in an extended
//   tool-bar block) at most kMaxFloatingSize either way: Qt gives the tool bar that size
//   whatever the screen, up to 32 767 x 65 535;
// - counts no larger than the bytes left and nothing unknown or left over, so that the checker
//   itself reads no further than the state holds.
// Qt checks the rest itself: it refuses a state whose tool-bar line names no tool-bar area.

#include <QByteArray>
#include <QString>

namespace dockstate {

// How deep dock areas may nest their splits and tab groups in a state that is accepted; a
// window arranged by hand stays far below this.
constexpr int kMaxNesting = 32;

// The largest floating window (of a dock, a tab group or a tool bar) a state may hold, either
// way: more than several screens side by side.
constexpr int kMaxFloatingSize = 16384;

// Whether `state` is a state of the given version that Qt can read safely: the version
// header, then tool-bar and dock blocks whose markers, counts and lengths all fit, dock areas
// named by their numbers 0 to 3, nesting within kMaxNesting, floating windows of a size a
// screen can show, nothing after the last block.
// When not, `why` (when given) says what does not fit.
bool wellFormed(const QByteArray &state, int version, QString *why = nullptr);

} // namespace dockstate
