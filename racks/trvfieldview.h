#pragma once

// A rack's value watch: a read-only line that shows the latest received value of one field of
// one message of one device; it shows the field's name until the first value arrives.

#include "model/dravintablerecord.h"

#include <QLineEdit>
#include <QSharedPointer>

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

public slots:
    void slotNewData(const QSharedPointer<DravinTableRecord> &rec_ptr);
};
