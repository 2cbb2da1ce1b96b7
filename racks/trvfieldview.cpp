/*
 * Each received record passes a filter on device, message and field before its value becomes the
 * line's text. The first match is shown at once and starts a single-shot timer. While that runs,
 * later matches only overwrite one waiting record, which the timer's end shows before starting the
 * timer again. When a period ends with nothing waiting, the timer stays stopped and the next match
 * is shown at once.
 */
#include "racks/trvfieldview.h"

#include "racks/instrumentrackdock.h"

#include "model/dravinfieldrecord.h"
#include "model/treeitem.h"

#include <QDebug>

#include <utility>

TrvFieldView::TrvFieldView(TreeItem *watched, uint id, InstrumentRackDockWidget *rack)
    : QLineEdit(rack)
{
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(kShowPeriodMs);
    connect(&m_showTimer, &QTimer::timeout, this, &TrvFieldView::m_showPending);
    init(watched, id);
}

void TrvFieldView::init(TreeItem *watched, uint id)
{
    item = watched;
    fieldId = id;
    label = nullptr;
    field = nullptr;
    // The timer may still be running for the former field. A record left waiting would reach
    // m_show, which uses the new field without a null check.
    m_pending.reset();
    if (!item || !item->packet)
        return;
    field = item->packet->fields.value(id);
    if (!field)
        return;
    setObjectName(field->FldName);
    setText(field->FldName);
    setReadOnly(true);
}

void TrvFieldView::slotNewData(const QSharedPointer<DravinTableRecord> &rec_ptr)
{
    if (!rec_ptr || !rec_ptr->packet) {
        qCritical().noquote() << tr("Invalid parent packet for current record");
        return;
    }
    if (!item || !item->packet) {
        qCritical().noquote() << tr("Invalid tree item for current record");
        return;
    }
    // Messages are compared by id, so the record may point to another packet object than the
    // watched item does.
    if (rec_ptr->sender != item->mapTag.DevAddress
        || rec_ptr->packet->PacId != item->packet->PacId)
        return;
    if (!field || !rec_ptr->fieldValues.contains(fieldId))
        return;
    if (m_showTimer.isActive()) {
        // Records at 0, 10 and 30 ms: the first is shown at 0, the second is replaced, the third
        // appears at 50.
        m_pending = rec_ptr;
        return;
    }
    m_show(*rec_ptr);
    m_showTimer.start();
}

void TrvFieldView::m_showPending()
{
    if (!m_pending)
        return;
    // Emptied before showing, so the next timeout finds nothing unless a newer record has come.
    const QSharedPointer<DravinTableRecord> rec = std::exchange(m_pending, {});
    m_show(*rec);
    m_showTimer.start();
}

// Hexadecimal, Hex-data and time_t fields show the field's own text of the value; numbers
// otherwise with at most 6 significant digits.
void TrvFieldView::m_show(const DravinTableRecord &rec)
{
    const auto value = rec.fieldValues.constFind(fieldId);
    if (value == rec.fieldValues.constEnd())
        return;

    switch (field->FldType) {
    case DravinFieldRecord::STRING:
        setText(value->toString());
        return;
    case DravinFieldRecord::BIT:
        setText(value->toBool() ? tr("Set") : tr("Unset"));
        return;
    case DravinFieldRecord::DATA:
    case DravinFieldRecord::TIME_T:
        setText(field->valToStr(*value));
        return;
    case DravinFieldRecord::INT:
    case DravinFieldRecord::UINT:
        if (field->radix == DravinFieldRecord::RadixHex) {
            setText(field->valToStr(*value));
            return;
        }
        break;
    default:
        break;
    }
    // As an example, 1234567 is passed on as "1.23457e+06".
    setText(field->valToStr(QString::number(value->toDouble(), 'g', 6)));
}
