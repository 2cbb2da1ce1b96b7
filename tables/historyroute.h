#pragma once

// The route of a sender's records into the history. The history model stores a copy of each
// record and hands the record on to the link (slotInsertFromQue; slotSentFromTree for the
// Fields dock), and the History counters count it: the model announces the record with
// signalCountSent to the History dock that shows it. The Fields dock, the queue and schedule
// docks, rack command buttons and the firmware manager are all routed by these functions and
// need no more than the history model.

#include "tables/dravintablemodel.h"

#include <QObject>
#include <QSharedPointer>

using HistoryInsert = void (DravinTableModel::*)(const QSharedPointer<DravinTableRecord> &);

// Every record that `signal` of `sender` carries goes into `history` by `insert` and is then
// counted. Unique connections: routing a sender again keeps a single route.
template <typename Sender, typename Signal>
void routeToHistory(const Sender *sender, Signal signal, DravinTableModel *history,
                    HistoryInsert insert = &DravinTableModel::slotInsertFromQue)
{
    QObject::connect(sender, signal, history, insert, Qt::UniqueConnection);
    QObject::connect(sender, signal, history, &DravinTableModel::slotCountSent,
                     Qt::UniqueConnection);
}

// Ends the route that routeToHistory made with the same arguments.
template <typename Sender, typename Signal>
void unrouteFromHistory(const Sender *sender, Signal signal, DravinTableModel *history,
                        HistoryInsert insert = &DravinTableModel::slotInsertFromQue)
{
    QObject::disconnect(sender, signal, history, insert);
    QObject::disconnect(sender, signal, history, &DravinTableModel::slotCountSent);
}

// The route for a sender that calls instead of signalling, and whose records keep the row the
// operator holds current: the views of `history` trim it to its depth around that row
// (prepareInsert), then `rec` is counted and goes in by slotInsertFromQue. Nothing without a
// history model.
void sendThroughHistory(DravinTableModel *history, const QSharedPointer<DravinTableRecord> &rec);
