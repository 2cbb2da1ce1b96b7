#pragma once

// The filtered view of the satellite map tree: rows are kept by their packets (leaves) matching
// the filter expression, telemetry packets can be hidden, and a selected packet is handed to
// the tree model's edit request.

#include <QItemSelection>
#include <QModelIndex>
#include <QSortFilterProxyModel>

class TreeItem;
class TreeModel;

class TreeProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TreeProxyModel(QObject *parent = nullptr);
    explicit TreeProxyModel(TreeModel *model, QObject *parent = nullptr);
    ~TreeProxyModel() override;

    // Remembers the source as the tree model (null when it is another model).
    void setSourceModel(QAbstractItemModel *model) override;

    // True when the item is a leaf that passes the filter, or has a descendant leaf that does.
    bool filterCheckChild(TreeItem *item) const;

    // Hide the leaves whose text holds "~" (telemetry packets); takes effect at the next
    // re-filter.
    bool hideTelemetry;

public slots:
    // Asks the tree model to open the first selected packet (under a device with a non-zero
    // address) for editing. A selection that moves while the proxy adds, removes or reorders
    // rows (a filter change taking the selected row away) is no choice of the operator and
    // opens nothing.
    void slotNewCmdPacketEditFromSel(const QItemSelection &selected,
                                     const QItemSelection &deselected);
    void slotNewCmdPacketEditFromIndex(const QModelIndex &index);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    TreeItem *m_sourceItem(const QModelIndex &proxyIndex) const;
    // Counts the proxy's own row and layout changes under way.
    void m_followReshaping();

    int m_reshaping = 0;

    TreeModel *sourceTree;
};
