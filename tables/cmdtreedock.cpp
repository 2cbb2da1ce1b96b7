/*
 * Lets the operator filter a tree and turns the selected row into requests to edit, queue or send
 * its packet. setTreeModel puts a filter proxy between model and view; until it has run, the slots
 * that need the model or the proxy return early. Clicks, double clicks and the activating keys
 * resolve the row through m_selectedPacket, which leads from the view's proxy index back to the
 * source item. The edit request is emitted on the model and carries the item, while the queue and
 * send requests are the dock's own signals and carry nothing.
 */
#include "tables/cmdtreedock.h"

#include "model/treeitem.h"
#include "model/treemodel.h"
#include "model/treeproxymodel.h"
#include "app/frame/wrappingrow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

CmdTreeDockWidget::CmdTreeDockWidget(const QString &name, QWidget *parent, Qt::WindowFlags flags)
    : TADockWidget(name, parent, flags)
{
    actionShow->setIcon(QIcon(QPixmap(QStringLiteral("resources/icons/list_nested_24x21.png"))));

    m_filterField = new QLineEdit;
    m_filterField->setToolTip(tr("Enter filter expression"));
    // Long check-box texts (as in Russian) would squeeze the field to a few characters.
    m_filterField->setMinimumWidth(
        14 * m_filterField->fontMetrics().horizontalAdvance(QLatin1Char('x')));
    m_hideBox = new QCheckBox(tr("Hide telemetry"));
    m_hideBox->setToolTip(tr("Hide telemetry messages, show only commands"));
    m_hideBox->setChecked(false);
    m_rejectBox = new QCheckBox(tr("Filter unknown"));
    m_rejectBox->setToolTip(tr("Reject messages from unrecognized devices"));
    // The boxes get their first state before the connections below exist, so building the dock
    // triggers no filter slot.
    m_rejectBox->setChecked(true);
    m_clearButton = new QPushButton(QStringLiteral("X"));
    m_clearButton->setToolTip(tr("Remove all filters"));
    m_clearButton->setFixedWidth(32);
    m_treeView = new QTreeView;
    m_treeView->setToolTip(tr("Select packet"));
    // The filter row's further rows take their height from the tree, which scrolls: in a dock
    // at its least height the tree keeps two lines' room.
    m_treeView->setMinimumHeight(2 * m_treeView->fontMetrics().height());

    // The boxes' texts are long in Russian: where the dock is narrower than the whole row,
    // the boxes go on below the field, taking their height from the tree view, so that the
    // row never holds the window taller than one row would, nor the dock wider than its
    // widest box.
    auto *filterRow = new QWidget;
    auto *rowLayout = new WrappingRowLayout(filterRow);
    // Tool-bar gaps: the window shares its first width out among the docks by their
    // preferred widths, which these keep at the tool bar's.
    rowLayout->setSpacing(4);
    rowLayout->setRowSpacing(2);
    rowLayout->addWidget(m_clearButton);
    rowLayout->addWidget(m_filterField, true);
    rowLayout->addWidget(m_hideBox);
    rowLayout->addWidget(m_rejectBox);
    auto *column = new QVBoxLayout;
    column->addWidget(filterRow);
    column->addWidget(m_treeView);
    auto *box = new QGroupBox;
    box->setLayout(column);
    setWidget(box);

    connect(m_clearButton, &QPushButton::pressed, this, &CmdTreeDockWidget::slotClearFilter);
    connect(m_rejectBox, &QCheckBox::toggled, this, &CmdTreeDockWidget::slotFilterUnknownChanged);
    connect(m_hideBox, &QCheckBox::toggled, this, &CmdTreeDockWidget::slotFilterTelemetryChanged);
}

CmdTreeDockWidget::~CmdTreeDockWidget()
{
    // The view still shows the proxy; it lets go of a model that is destroyed.
    delete m_proxy;
}

void CmdTreeDockWidget::setTreeModel(TreeModel *model)
{
    // The old proxy must outlive the switch of the view to the new one. Neither has a QObject
    // parent, so this method and the destructor are what free them.
    TreeProxyModel *previous = m_proxy;
    m_treeModel = model;
    m_proxy = new TreeProxyModel(static_cast<QObject *>(nullptr));
    m_proxy->setSourceModel(model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterKeyColumn(0);

    m_treeView->setModel(m_proxy);
    delete previous;
    m_treeView->setColumnWidth(0, 220);
    m_treeView->expandToDepth(2);
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treeView->setAlternatingRowColors(true);
    m_treeView->setRootIsDecorated(false);

    // A changed box emits toggled, and its slot writes to m_treeModel, which is why that member is
    // set first. The value written back is the one just read from the model.
    m_rejectBox->setChecked(model && model->filterUnknown);
    m_hideBox->setChecked(false);

    // Qt runs slots in the order of connection: the proxy filters the rows first, then
    // slotFilterChanged expands what is left. The text is a regular expression, so "a.c" also
    // finds "abc".
    connect(m_filterField, &QLineEdit::textChanged, m_proxy,
            QOverload<const QString &>::of(&QSortFilterProxyModel::setFilterRegExp));
    connect(m_hideBox, &QCheckBox::stateChanged, this,
            &CmdTreeDockWidget::slotFilterTelemetryChanged, Qt::UniqueConnection);
    connect(m_filterField, &QLineEdit::textChanged, this, &CmdTreeDockWidget::slotFilterChanged,
            Qt::UniqueConnection);
    // setModel gave the view a new selection model, so this connection has to come after it.
    connect(m_treeView->selectionModel(), &QItemSelectionModel::selectionChanged, m_proxy,
            &TreeProxyModel::slotNewCmdPacketEditFromSel);
    connect(m_treeView, &QTreeView::doubleClicked, this, &CmdTreeDockWidget::slotItemDoubleClicked,
            Qt::UniqueConnection);
    connect(m_treeView, &QTreeView::clicked, this, &CmdTreeDockWidget::slotItemClicked,
            Qt::UniqueConnection);
    connect(m_treeView, &QTreeView::customContextMenuRequested, this,
            &CmdTreeDockWidget::slotHandleTreeViewContextMenu, Qt::UniqueConnection);
}

TreeItem *CmdTreeDockWidget::m_selectedPacket() const
{
    if (!m_proxy || !m_treeView->selectionModel())
        return nullptr;
    const QModelIndexList selection = m_treeView->selectionModel()->selectedIndexes();
    if (selection.isEmpty())
        return nullptr;
    const QModelIndex first = selection.first();
    if (first.row() < 0 || first.column() < 0 || !first.model())
        return nullptr;
    // The selected index belongs to the proxy, and its internal pointer is no TreeItem. Only the
    // index mapped back to the source carries the item.
    auto *item = static_cast<TreeItem *>(m_proxy->mapToSource(first).internalPointer());
    if (!item || !item->packet || item->mapTag.DevAddress == 0)
        return nullptr;
    return item;
}

// Goes by the selection, not by the clicked index: a click that leaves nothing selected opens
// nothing.
void CmdTreeDockWidget::slotItemClicked(QModelIndex index)
{
    Q_UNUSED(index)
    TreeItem *item = m_selectedPacket();
    if (item && m_treeModel)
        emit m_treeModel->signalNewCmdPacketTreeItemEdit(item);
}

// Because the index is ignored, keyPressEvent can call this with an empty one. Rows that are not
// packets end here without a signal.
void CmdTreeDockWidget::slotItemDoubleClicked(QModelIndex index)
{
    Q_UNUSED(index)
    TreeItem *item = m_selectedPacket();
    if (!item || !m_treeModel)
        return;
    // The fields dock shows this packet first, then prepares it.
    emit m_treeModel->signalNewCmdPacketTreeItemEdit(item);
    // Telemetry is not a command to send, so it is requested as an expected acknowledgement
    // instead.
    if (item->packet->PacType == DravinPacketRecord::DATAIN)
        emit signalForce2QueACK();
    else
        emit signalForce2Que();
}

void CmdTreeDockWidget::keyPressEvent(QKeyEvent *key)
{
    // The modifiers must be Ctrl alone: Ctrl+Shift+G does not count. The selection is not looked
    // at here.
    if (key->key() == Qt::Key_G && key->modifiers() == Qt::ControlModifier)
        emit signalForce2Server();

    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        slotItemDoubleClicked(QModelIndex());
        break;
    case Qt::Key_Escape:
        // Changing the text emits textChanged, which resets both the proxy's pattern and the
        // expansion.
        m_filterField->setText(QString());
        break;
    default:
        break;
    }
}

void CmdTreeDockWidget::slotHandleTreeViewContextMenu(QPoint pos)
{
    auto *menu = new QMenu;
    connect(menu->addAction(tr("All on")), &QAction::triggered, this,
            &CmdTreeDockWidget::slotActionAllOn);
    connect(menu->addAction(tr("All off")), &QAction::triggered, this,
            &CmdTreeDockWidget::slotActionAllOff);
    menu->addSeparator();
    connect(menu->addAction(tr("Collapse all")), &QAction::triggered, this,
            &CmdTreeDockWidget::slotActionCollapseAll);
    connect(menu->addAction(tr("Expand all")), &QAction::triggered, this,
            &CmdTreeDockWidget::slotActionExpandAll);
    connect(menu->addAction(tr("Expand 1")), &QAction::triggered, this,
            &CmdTreeDockWidget::slotActionExpand1);
    connect(menu->addAction(tr("Expand 2")), &QAction::triggered, this,
            &CmdTreeDockWidget::slotActionExpand2);
    // exec blocks until the menu closes, so the chosen action's slot has run before the menu is
    // deleted.
    menu->exec(m_treeView->mapToGlobal(pos));
    delete menu;
}

// Writes the state to the first top-level row the proxy shows; carrying it to other rows is left
// to the model behind setData. An empty tree is left alone.
void CmdTreeDockWidget::m_setFirstRowCheckState(Qt::CheckState state)
{
    if (!m_proxy)
        return;
    const QModelIndex first = m_proxy->index(0, 0, QModelIndex());
    if (first.isValid())
        m_proxy->setData(first, int(state), Qt::CheckStateRole);
}

void CmdTreeDockWidget::slotActionAllOn()
{
    m_setFirstRowCheckState(Qt::Checked);
}

// Also drops the selection, so m_selectedPacket gives null until a row is picked again.
void CmdTreeDockWidget::slotActionAllOff()
{
    m_setFirstRowCheckState(Qt::Unchecked);
    m_treeView->clearSelection();
}

// Depth 0 keeps the top-level rows open and closes those below. The root has no expansion arrow
// here, so closing it too would leave no arrow to open it with.
void CmdTreeDockWidget::slotActionCollapseAll()
{
    m_treeView->expandToDepth(0);
}

void CmdTreeDockWidget::slotActionExpandAll()
{
    m_treeView->expandAll();
}

void CmdTreeDockWidget::slotActionExpand1()
{
    m_treeView->expandToDepth(1);
}

void CmdTreeDockWidget::slotActionExpand2()
{
    m_treeView->expandToDepth(2);
}

// Acts on the text alone; both boxes keep their state.
void CmdTreeDockWidget::slotClearFilter()
{
    m_filterField->clear();
}

// Matches can lie at any depth, so a non-empty filter opens the whole tree; an empty one returns
// to the depth set in setTreeModel.
void CmdTreeDockWidget::slotFilterChanged(QString str)
{
    if (str.isEmpty())
        m_treeView->expandToDepth(2);
    else
        m_treeView->expandAll();
}

void CmdTreeDockWidget::slotFilterUnknownChanged(bool val)
{
    if (m_treeModel)
        m_treeModel->filterUnknown = val;
}

// Serves two signals: a checked box arrives as 1 from toggled and as 2 from stateChanged, hence
// the test against 0. The first row is checked again as well, so an earlier "All off" does not
// outlast a change of this box.
void CmdTreeDockWidget::slotFilterTelemetryChanged(int state)
{
    if (!m_proxy)
        return;
    m_proxy->hideTelemetry = state != 0;
    slotActionAllOn();
}
