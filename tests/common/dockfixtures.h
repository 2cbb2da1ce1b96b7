#pragma once

// Records and a history model on the small test spacecraft (ground station 0x05, power unit
// EPS at 0x1A, camera CAM at 0x20) for the table dock tests.

#include "common/recordfixtures.h"

#include "tables/dravintablemodel.h"
#include "model/dravintablerecord.h"
#include "tables/readonlytablemodel.h"
#include "model/treeitem.h"

#include <QSharedPointer>

namespace dockfixtures {

using Record = QSharedPointer<DravinTableRecord>;

// A record of the packet `msgId` of the device at `device` (a command goes to it, telemetry
// comes from it).
inline Record packetRecord(TreeModel *tree, quint32 device, quint32 msgId)
{
    TreeItem *item = tree->findDevMsg(device, msgId);
    Record rec(new DravinTableRecord(item));
    rec->composeDravinMessage();
    return rec;
}

// A record without a description whose cells show the given texts.
inline Record textRecord(const QString &packet, const QString &user, const QString &notes)
{
    Record rec(new DravinTableRecord);
    rec->header.PacName = packet;
    rec->createdBy = user;
    rec->notes = notes;
    return rec;
}

// A history model on the test spacecraft holding `rows` rows numbered 1 upwards.
struct History {
    recordfixtures::Spacecraft craft;
    QSharedPointer<DravinTableModel> model;

    bool load(int rows = 0)
    {
        if (!craft.load())
            return false;
        model.reset(new ReadOnlyTableModel(craft.tree.get()));
        for (int i = 0; i < rows; ++i)
            model->insertPacket(textRecord(QStringLiteral("P%1").arg(i + 1), QString(), QString()));
        return int(model->getRecordCount()) == rows;
    }

    QList<quint32> ids() const
    {
        QList<quint32> out;
        for (quint32 row = 0; row < model->getRecordCount(); ++row)
            out << model->itemAtRow(row)->recId;
        return out;
    }
};

// The server report of a message.
inline dcs_dravin_to_app_t report(quint32 dir, quint32 status, quint32 tag, quint16 msgId,
                                  quint16 source, quint16 destination, quint16 length,
                                  qint64 serverTimeMs = 1700000000000LL)
{
    dcs_dravin_to_app_t dcs;
    dcs.dir = dir;
    dcs.status = status;
    dcs.serverTime = serverTimeMs;
    dcs.stampId = 77;
    dcs.tag = tag;
    dcs.msgId = msgId;
    dcs.source = source;
    dcs.destination = destination;
    dcs.length = length;
    return dcs;
}

} // namespace dockfixtures
