#pragma once

// One node of the satellite map tree: satellite (Korvel), system, module, device or packet.

#include "model/dravinpacketrecord.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QXmlStreamAttributes>

// Where a device sits: the satellite's base address and the device's bus address, name,
// description and model (the key of its packets in the device data model). Packet items carry
// a copy of their device's tag; items above the device level carry the default tag.
struct device_map_tag {
    quint32 CenterAddr = 0;
    quint32 DevAddress = 0;
    QString DevName;
    QString DevDesc;
    QString DevModel;
};

// Items are created without a Qt parent: each item owns its children and deletes them with
// itself. A packet item owns a private deep copy of its packet description, shared with the
// message records built from it.
class TreeItem : public QObject
{
    Q_OBJECT
public:
    // Columns = a copy of `data`; a non-null `packet` is deep-copied into `packet`. The item
    // does not append itself to `parent`.
    explicit TreeItem(const QList<QVariant> &data, DravinPacketRecord *packet = nullptr,
                      TreeItem *parent = nullptr);
    explicit TreeItem(TreeItem *parent = nullptr);
    ~TreeItem() override;

    // The child becomes owned by this item.
    void appendChild(TreeItem *child);

    // Null for a row out of range.
    TreeItem *child(int row) const;
    int childCount() const;

    // Always 1: the tree shows one column, the further values serve as tool tip and marks.
    int columnCount() const;

    // The column value; invalid for a column out of range.
    QVariant data(int column) const;
    void setData(const QList<QVariant> &data);

    TreeItem *parentItem() const;

    // Position among the parent's children; 0 without parent, -1 when the parent does not
    // list this item.
    int row() const;

    // The check state: the receive filter of this device or packet.
    Qt::CheckState isValidRxAddress() const;

    // Sets the state on this item and, depth first, on every descendant.
    void setValidRxAddress(Qt::CheckState state);

    QSharedPointer<DravinPacketRecord> packet;  // null above the packet level
    device_map_tag mapTag;
    QList<QVariant> itemData;                   // 0 text, 1 description, 2 enable mark
    QXmlStreamAttributes korvelAttributes;      // satellite item: attributes as read
    QList<TreeItem *> childItems;               // owned
    TreeItem *parentNode;                       // not owned; null for the root
    int validRxAddress;                         // Qt::CheckState

    // Satellite item: the name and base address as read from the map file, written back
    // unchanged by the map writer (column 0 carries the name with a display suffix).
    QString korvelName;
    quint32 korvelCenterAddr = 0;
};
