#pragma once

// A rack's value watch: a read-only line that shows the latest received value of one field of
// one message of one device; it shows the field's name until the first value arrives. Under a
// burst it shows a value at once and then at most one more every kShowPeriodMs, always ending
// on the latest one, so that laying out its text does not cost each record.

#include "model/dravintablerecord.h"

#include <QLineEdit>
#include <QSharedPointer>
#include <QTimer>

class DravinFieldRecord;
class InstrumentRackDockWidget;
class QLabel;
class TreeItem;

class TrvFieldView : public QLineEdit
{
    Q_OBJECT
public:
    TrvFieldView(TreeItem *item, uint fieldId, InstrumentRackDockWidget *rack);

    // Watches field `fieldId` of the item's packet; without such a field the watch stays empty
    // and ignores every record.
    void init(TreeItem *item, uint fieldId);

    QLabel *label = nullptr;  // the caption beside the watch, made by the rack
    TreeItem *item = nullptr;
    DravinFieldRecord *field = nullptr;
    quint32 fieldId = 0;

    static constexpr int kShowPeriodMs = 50;

public slots:
    void slotNewData(const QSharedPointer<DravinTableRecord> &rec_ptr);

private:
    void m_show(const DravinTableRecord &rec);
    void m_showPending();

    QTimer m_showTimer;                          // runs while values come faster than shown
    QSharedPointer<DravinTableRecord> m_pending; // the latest record not shown yet
};
