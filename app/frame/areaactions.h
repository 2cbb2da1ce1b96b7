#pragma once

// The area entries that a dock's and a tool bar's menu share: the "Allow on ..." group, which
// restricts where the widget may go, and the "Place on ..." group, which moves it. Docks and tool
// bars number their areas alike (left 1, right 2, top 4, bottom 8), so one row per area serves
// both.

#include <QString>

#include <array>

class QAction;
class QActionGroup;
class QObject;

namespace areaactions {

// One area with its two entries.
struct Row {
    int area;
    QAction *allow;
    QAction *place;
};

// Left, right, top, bottom.
using Rows = std::array<Row, 4>;

// A new checkable action with the parent.
QAction *checkableAction(const QString &text, QObject *parent);

// After the allowed areas changed: while the place group is enabled, each place entry is
// enabled exactly when its area is allowed.
void enablePlaces(const QActionGroup *placeGroup, const Rows &rows, int allowed);

// After the widget moved to `current`: while the allow group is enabled, each allow entry is
// enabled unless its area is the current one (the widget cannot be barred from where it is).
void enableAllows(const QActionGroup *allowGroup, const Rows &rows, int current);

// Brings every entry up to date as the menu is about to show: allow entries checked by the
// allowed areas, the place entry of the current area checked (with the place entries' signals
// blocked meanwhile when `blockPlaceSignals`), and both groups enabled as above.
void update(const Rows &rows, int allowed, int current, const QActionGroup *allowGroup,
            const QActionGroup *placeGroup, bool blockPlaceSignals);

} // namespace areaactions
