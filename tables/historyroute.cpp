/*
 * Feeds one record to the history by direct calls, in fixed order.
 */
#include "tables/historyroute.h"

void sendThroughHistory(DravinTableModel *history, const QSharedPointer<DravinTableRecord> &rec)
{
    if (!history)
        return;
    history->prepareInsert();
    history->slotCountSent(rec);
    history->slotInsertFromQue(rec);
}
