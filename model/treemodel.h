#pragma once

// The satellite map tree: satellite > system > module > device > packet, built once from the
// map files and the device data model. Column 0 is shown; an item's check state is the receive
// filter of that device or packet.

#include "model/treeitem.h"

#include <QAbstractItemModel>
#include <QItemSelection>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

class DravinDataModel;
class QFileDevice;
class QXmlStreamWriter;

class TreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Reads the map files (or "resources/maps/map.xml" when the list is empty) into the tree.
    // `disabledPacketKeys` ("1A-2B", "~1A-2C") disables those packets; a non-empty
    // `deviceFilter` loads only the devices at the listed addresses. Neither list nor the data
    // model is owned.
    TreeModel(DravinDataModel *dataModel, const QStringList &mapFiles,
              const QStringList *disabledPacketKeys = nullptr,
              const QList<int> *deviceFilter = nullptr, QObject *parent = nullptr);
    ~TreeModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Only the check state of column 0 can be set; it goes to the item and all below it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The packet item of the device at `devAddress` (the device read last at that address)
    // whose packet id is `pacId`, the first in child order whatever its packet type; null when
    // there is none. Runs for every received message: one lookup and one walk, no formatting.
    TreeItem *findDevMsg(quint32 devAddress, quint32 pacId) const;

    // The module read last from the last map file that could be opened; null when that file
    // held no module.
    TreeItem *getModuleItem() const { return moduleItem; }

    // The device data model the packet items were copied from.
    DravinDataModel *getDataModel() const { return dataModel; }

    // Sets the check state `value` on `item` and its descendants between a layout change
    // notification pair (views re-read every visible item). `index` is not used.
    void updateValidRxAddressList(TreeItem *item, const QModelIndex &index, const QVariant &value);

    // Map file reading (run once by the constructor) and writing.
    void setupModelData(const QStringList *files, const QStringList *disabledKeys,
                        const QList<int> *filter);
    void fromXMLfile(QString *path, TreeItem *root, const QStringList *disabledKeys,
                     const QList<int> *filter);
    void fromDravinDevice(QString *devModel, TreeItem *deviceItem, const QStringList *disabledKeys);

    // Writes the satellite, system, module and device levels; with `all` false the unchecked
    // devices are left out. 0 on success; -1 (and the old file kept) when the file cannot be
    // written.
    int toXMLfile(QString *path, bool all);
    void toXMLfileNode(QFileDevice *file, TreeItem *parent, QString level, QXmlStreamWriter &writer,
                       bool all);

    // Reject received messages of devices that are not in the map.
    bool filterUnknown;

signals:
    // The packet item is to be opened for editing.
    void signalNewCmdPacketTreeItemEdit(TreeItem *packetDef);

public slots:
    void slotNewCmdPacketEdit(const QModelIndex &index);
    void slotNewCmdPacketEditFromSel(const QItemSelection &selected,
                                     const QItemSelection &deselected);

private:
    TreeItem *m_item(const QModelIndex &index) const;

    DravinDataModel *dataModel;
    const QStringList *disabledPacketKeys;
    const QList<int> *deviceFilter;
    TreeItem *rootItem;
    TreeItem *moduleItem;
    QMap<quint32, TreeItem *> deviceMap;  // device address -> device item; not owning
};
