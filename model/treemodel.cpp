/*
 * Serves the item tree to Qt views. The constructor builds the whole tree, and from then on a
 * valid index carries a raw TreeItem pointer, so the items must stay alive as long as indexes are
 * in use. The root has no index: an invalid index stands for it when children are asked for.
 * Checking an item changes its whole subtree, while findDevMsg reaches devices through a separate
 * address map.
 */
#include "model/treemodel.h"

TreeModel::TreeModel(DravinDataModel *dataModel, const QStringList &mapFiles,
                     const QStringList *disabledPacketKeys, const QList<int> *deviceFilter,
                     QObject *parent)
    : QAbstractItemModel(parent),
      filterUnknown(false),
      dataModel(dataModel),
      disabledPacketKeys(nullptr),
      deviceFilter(nullptr),
      rootItem(nullptr),
      moduleItem(nullptr)
{
    // Needed before setupModelData, which hangs the satellites below it; its two columns become
    // the header texts in headerData.
    rootItem = new TreeItem(QList<QVariant>{tr("Packets"), tr("Description")});
    setupModelData(&mapFiles, disabledPacketKeys, deviceFilter);
}

TreeModel::~TreeModel()
{
    delete rootItem;
}

TreeItem *TreeModel::m_item(const QModelIndex &index) const
{
    // An index of another model, such as a proxy, may carry a pointer that is no TreeItem, so the
    // cast must not be reached for it.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TreeItem *>(index.internalPointer());
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const TreeItem *parentItem = parent.isValid() ? m_item(parent) : rootItem;
    TreeItem *child = parentItem ? parentItem->child(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TreeModel::parent(const QModelIndex &index) const
{
    const TreeItem *item = m_item(index);
    if (!item)
        return QModelIndex();
    TreeItem *parentItem = item->parentItem();
    // A satellite's parent is the root, reported as an invalid index to match index() and
    // rowCount().
    if (!parentItem || parentItem == rootItem)
        return QModelIndex();
    // Parents sit in column 0, since rowCount gives no children to other columns.
    return createIndex(parentItem->row(), 0, parentItem);
}

int TreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const TreeItem *item = parent.isValid() ? m_item(parent) : rootItem;
    return item ? item->childCount() : 0;
}

int TreeModel::columnCount(const QModelIndex &parent) const
{
    const TreeItem *item = parent.isValid() ? m_item(parent) : rootItem;
    return item ? item->columnCount() : rootItem->columnCount();
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    const TreeItem *item = m_item(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::CheckStateRole:
        return index.column() == 0 ? QVariant(int(item->isValidRxAddress())) : QVariant();
    case Qt::DisplayRole:
        return item->data(index.column());
    case Qt::ToolTipRole:
        return item->data(1);
    default:
        return QVariant();
    }
}

bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TreeItem *item = m_item(index);
    if (!item || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    updateValidRxAddressList(item, index, value);
    return true;
}

void TreeModel::updateValidRxAddressList(TreeItem *item, const QModelIndex &index,
                                         const QVariant &value)
{
    Q_UNUSED(index)
    if (!item)
        return;
    // The change covers every descendant, more than a dataChanged for the one index would
    // announce.
    emit layoutAboutToBeChanged();
    item->setValidRxAddress(static_cast<Qt::CheckState>(value.toInt()));
    emit layoutChanged();
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return rootItem->data(section);
    return QVariant();
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const
{
    const TreeItem *item = m_item(index);
    if (!item)
        return Qt::ItemIsEnabled;
    if (index.column() != 0)
        return Qt::NoItemFlags;
    // fromDravinDevice stores -1 as third value for a disabled packet, which then can be neither
    // selected nor checked in a view. A device item has just two values, so data(2) is invalid and
    // it stays enabled.
    const QVariant mark = item->data(2);
    bool ok = false;
    if (mark.isValid() && mark.toInt(&ok) == -1 && ok)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

TreeItem *TreeModel::findDevMsg(quint32 devAddress, quint32 pacId) const
{
    // Packets are compared by number, so their text and check state play no part; a device without
    // packets also ends in null.
    const TreeItem *device = deviceMap.value(devAddress, nullptr);
    if (!device)
        return nullptr;
    for (TreeItem *child : device->childItems) {
        if (child->packet && child->packet->PacId == pacId)
            return child;
    }
    return nullptr;
}

void TreeModel::slotNewCmdPacketEdit(const QModelIndex &index)
{
    TreeItem *item = m_item(index);
    if (item && item->packet)
        emit signalNewCmdPacketTreeItemEdit(item);
}

void TreeModel::slotNewCmdPacketEditFromSel(const QItemSelection &selected,
                                            const QItemSelection &deselected)
{
    Q_UNUSED(deselected)
    if (selected.isEmpty())
        return;
    const QModelIndexList indexes = selected.indexes();
    if (!indexes.isEmpty())
        slotNewCmdPacketEdit(indexes.first());
}
