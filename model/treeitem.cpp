/*
 * Tree links are plain pointers kept in both directions: the constructor sets the upward one, and
 * appendChild adds the downward one without touching the child's parent, so whoever builds the
 * tree keeps the two in step. Row numbers are looked up in the parent's list on demand, and check
 * states are pushed down the same lists.
 */
#include "model/treeitem.h"

TreeItem::TreeItem(const QList<QVariant> &data, DravinPacketRecord *packet, TreeItem *parent)
    : QObject(), itemData(data), parentNode(parent), validRxAddress(Qt::Checked)
{
    if (packet)
        this->packet = QSharedPointer<DravinPacketRecord>::create(*packet);
}

TreeItem::TreeItem(TreeItem *parent)
    : QObject(), parentNode(parent), validRxAddress(Qt::Checked)
{
}

TreeItem::~TreeItem()
{
    // The parent's list is not told, so an item already listed there must not be deleted alone.
    qDeleteAll(childItems);
}

void TreeItem::appendChild(TreeItem *child)
{
    childItems.append(child);
}

TreeItem *TreeItem::child(int row) const
{
    if (row < 0 || row >= childItems.size())
        return nullptr;
    return childItems.at(row);
}

int TreeItem::childCount() const
{
    return childItems.size();
}

int TreeItem::columnCount() const
{
    return 1;
}

QVariant TreeItem::data(int column) const
{
    if (column < 0 || column >= itemData.size())
        return QVariant();
    return itemData.at(column);
}

void TreeItem::setData(const QList<QVariant> &data)
{
    itemData = data;
}

TreeItem *TreeItem::parentItem() const
{
    return parentNode;
}

int TreeItem::row() const
{
    if (!parentNode)
        return 0;
    return parentNode->childItems.indexOf(const_cast<TreeItem *>(this));
}

Qt::CheckState TreeItem::isValidRxAddress() const
{
    return static_cast<Qt::CheckState>(validRxAddress);
}

void TreeItem::setValidRxAddress(Qt::CheckState state)
{
    validRxAddress = state;
    for (TreeItem *child : qAsConst(childItems))
        child->setValidRxAddress(state);
}
