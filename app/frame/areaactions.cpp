/*
 * Works on integer area masks and the rows alone, so it needs to know nothing about the widget
 * behind a menu. Both enabling functions leave the entries untouched while their group is
 * disabled, so a later call must refresh them.
 */
#include "app/frame/areaactions.h"

#include <QAction>
#include <QActionGroup>
#include <QSignalBlocker>

namespace areaactions {

QAction *checkableAction(const QString &text, QObject *parent)
{
    auto *action = new QAction(text, parent);
    action->setCheckable(true);
    return action;
}

void enablePlaces(const QActionGroup *placeGroup, const Rows &rows, int allowed)
{
    if (!placeGroup->isEnabled())
        return;
    for (const Row &row : rows)
        row.place->setEnabled(allowed & row.area);
}

void enableAllows(const QActionGroup *allowGroup, const Rows &rows, int current)
{
    if (!allowGroup->isEnabled())
        return;
    for (const Row &row : rows)
        row.allow->setEnabled(row.area != current);
}

void update(const Rows &rows, int allowed, int current, const QActionGroup *allowGroup,
            const QActionGroup *placeGroup, bool blockPlaceSignals)
{
    // With allowed 3, left (1) and right (2) are ticked, top (4) and bottom (8) are not.
    for (const Row &row : rows)
        row.allow->setChecked(allowed & row.area);
    enableAllows(allowGroup, rows, current);
    for (const Row &row : rows) {
        // A blocker on null does nothing; otherwise it lasts for one entry's setChecked().
        const QSignalBlocker blocker(blockPlaceSignals ? row.place : nullptr);
        row.place->setChecked(row.area == current);
    }
    enablePlaces(placeGroup, rows, allowed);
}

} // namespace areaactions
