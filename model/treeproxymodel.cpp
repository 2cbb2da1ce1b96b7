/*
 * Narrows the tree to the leaves that match the filter text, optionally without those whose text
 * contains a ~, and passes packet selections on as the source tree's edit signal. A branch stays
 * visible as long as one leaf under it passes. A counter raised by the proxy's own about-to-change
 * signals and lowered by their counterparts keeps selection changes caused by such reshaping from
 * opening an editor.
 */
#include "model/treeproxymodel.h"

#include "model/treeitem.h"
#include "model/treemodel.h"

TreeProxyModel::TreeProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent), hideTelemetry(false), sourceTree(nullptr)
{
    m_followReshaping();
}

TreeProxyModel::TreeProxyModel(TreeModel *model, QObject *parent)
    : QSortFilterProxyModel(parent), hideTelemetry(false), sourceTree(model)
{
    // Comes first so that the reset made by setSourceModel is counted as well.
    m_followReshaping();
    setSourceModel(model);
}

void TreeProxyModel::m_followReshaping()
{
    // Connected before any view connects to the proxy, so the count is up before a view in
    // single selection picks a neighbour of a row that goes away.
    auto begin = [this] { ++m_reshaping; };
    auto end = [this] {
        if (m_reshaping > 0)
            --m_reshaping;
    };
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(this, &QAbstractItemModel::rowsRemoved, this, end);
    connect(this, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(this, &QAbstractItemModel::rowsInserted, this, end);
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(this, &QAbstractItemModel::layoutChanged, this, end);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(this, &QAbstractItemModel::modelReset, this, end);
}

TreeProxyModel::~TreeProxyModel() = default;

void TreeProxyModel::setSourceModel(QAbstractItemModel *model)
{
    QSortFilterProxyModel::setSourceModel(model);
    sourceTree = qobject_cast<TreeModel *>(model);
}

bool TreeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Only a tree model's indexes carry tree items; any other source is filtered the usual way.
    if (!sourceTree)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    // With no text and telemetry shown, every row passes without walking its subtree.
    if (filterRegExp().isEmpty() && !hideTelemetry)
        return true;
    const QModelIndex index = sourceTree->index(sourceRow, 0, sourceParent);
    return filterCheckChild(static_cast<TreeItem *>(index.internalPointer()));
}

bool TreeProxyModel::filterCheckChild(TreeItem *item) const
{
    if (!item)
        return false;
    // The branch's own text is not matched: a filter that fits only a device's name hides the
    // device unless a packet fits too.
    if (item->childCount() > 0) {
        for (TreeItem *child : qAsConst(item->childItems)) {
            if (filterCheckChild(child))
                return true;
        }
        return false;
    }
    const QString text = item->data(0).toString();
    if (text.indexOf(filterRegExp()) == -1)
        return false;
    // With hideTelemetry set, "~1A-2C Temp" is dropped and "1A-2B Reset" stays; a ~ anywhere in
    // the text counts.
    return !hideTelemetry || !text.contains(QLatin1Char('~'));
}

TreeItem *TreeProxyModel::m_sourceItem(const QModelIndex &proxyIndex) const
{
    if (!sourceTree || !proxyIndex.isValid() || proxyIndex.model() != this)
        return nullptr;
    // The proxy's own internal pointer is not a TreeItem; only the mapped source index carries
    // one.
    return static_cast<TreeItem *>(mapToSource(proxyIndex).internalPointer());
}

void TreeProxyModel::slotNewCmdPacketEditFromSel(const QItemSelection &selected,
                                                 const QItemSelection &deselected)
{
    Q_UNUSED(deselected)
    if (!sourceTree || selected.isEmpty() || m_reshaping > 0)
        return;
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty())
        return;
    TreeItem *item = m_sourceItem(indexes.first());
    // Selecting a packet of a device at address 0 opens nothing, unlike
    // slotNewCmdPacketEditFromIndex, which asks only for a packet.
    if (item && item->packet && item->mapTag.DevAddress != 0)
        emit sourceTree->signalNewCmdPacketTreeItemEdit(item);
}

void TreeProxyModel::slotNewCmdPacketEditFromIndex(const QModelIndex &index)
{
    TreeItem *item = m_sourceItem(index);
    if (item && item->packet)
        emit sourceTree->signalNewCmdPacketTreeItemEdit(item);
}
