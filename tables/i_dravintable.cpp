#include "tables/i_dravintable.h"

#include "tables/dravintablemodel.h"
#include "model/dravintablerecord.h"
#include "tables/dravintableview.h"
#include "app/frame/tadocknames.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <algorithm>

i_DravinTableWidget::i_DravinTableWidget(const QString &name,
                                         QSharedPointer<DravinTableModel> model,
                                         QWidget *parent, Qt::WindowFlags flags)
    : TADockWidget(name, parent, flags), m_model(std::move(model))
{
    m_pTableView = new DravinTableView(parent);
    m_pTableView->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_pTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_holdOnChangesOf(m_model.data());
    m_pTableView->setModel(m_model.data());
    m_pTableView->setShowGrid(false);
    m_pTableView->verticalHeader()->setDefaultSectionSize(20);

    connect(m_pTableView, &QWidget::customContextMenuRequested, this,
            &i_DravinTableWidget::slotHandleContextMenu);
    if (m_model)
        connect(m_model.data(), &DravinTableModel::isAbout2Remove1st, this,
                &i_DravinTableWidget::slotHandleIsAbout2Remove1st);
    connect(m_pTableView, &QAbstractItemView::clicked, this, &i_DravinTableWidget::slotItemClicked);

    m_pRepaintTimer = new QTimer(this);
    connect(m_pRepaintTimer, &QTimer::timeout, this, &i_DravinTableWidget::slotRepaintVisible);
    m_repaintMs = 50;
    m_delayedRepaint = false;
    // Whatever asks the rows' area to be painted other than a change of the rows ends a hold
    // at once: the area shown again, resized, moved or mirrored.
    m_rowsArea = m_pTableView->viewport();
    m_rowsArea->installEventFilter(this);
}

i_DravinTableWidget::~i_DravinTableWidget()
{
    // The view may still sit under the main window when no panel took it.
    if (m_rowsArea)
        m_rowsArea->removeEventFilter(this);
    m_rowsHeld = false;
    delete m_pTableView;
}

void i_DravinTableWidget::setModel(QSharedPointer<DravinTableModel> model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model.data(), nullptr, this, nullptr);
    m_model = std::move(model);
    m_holdOnChangesOf(m_model.data());
    if (m_model)
        connect(m_model.data(), &DravinTableModel::isAbout2Remove1st, this,
                &i_DravinTableWidget::slotHandleIsAbout2Remove1st);
    if (m_pTableView)
        m_pTableView->setModel(m_model.data());
}

DravinTableModel *i_DravinTableWidget::getModel() const
{
    if (!m_pTableView)
        return nullptr;
    return qobject_cast<DravinTableModel *>(m_pTableView->model());
}

QItemSelectionModel *i_DravinTableWidget::getSelectionModel()
{
    return m_pTableView ? m_pTableView->selectionModel() : nullptr;
}

// ---- Delayed repaint -------------------------------------------------------------------------
//
// The rows' area (the view's viewport) keeps its updates on, so that whatever the window system
// or the layout asks to be painted is painted as usual. Only the changes of the rows wait: the
// first change of the model after a repaint switches the area's updates off before the view
// hears of it (the hold), so the view's own repaints for that change and for every change
// after it come to nothing; the next period ends the hold and paints the area once. A hold
// also ends at once when the area is shown, resized, moved or mirrored.

void i_DravinTableWidget::setEnableDelayedRepaint(bool enable, int ms)
{
    if (enable && ms < 0) {
        qWarning() << "Table repaint interval" << ms
                   << "ms is negative; the table is repainted on every change";
        enable = false;
    } else if (enable && ms == 0) {
        enable = false;
    }

    m_delayedRepaint = enable;
    // Only the rows' area waits for the timer: the header and the scroll bars paint as usual.
    if (enable) {
        m_repaintMs = ms;
        m_pRepaintTimer->start(ms);
    } else {
        m_pRepaintTimer->stop();
        m_releaseRows();
    }
}

void i_DravinTableWidget::m_holdOnChangesOf(DravinTableModel *model)
{
    // Connected before the view connects to the model: the hold begins before the view reacts.
    if (!model)
        return;
    auto hold = [this] { holdRowRepaints(); };
    connect(model, &QAbstractItemModel::dataChanged, this, hold);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, hold);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, hold);
    connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, hold);
    connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, hold);
    connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, hold);
    // The selection is cleared before the first rows go.
    connect(model, &DravinTableModel::isAbout2Remove1st, this, hold);
}

void i_DravinTableWidget::holdRowRepaints()
{
    if (!m_delayedRepaint || m_rowsHeld || !m_rowsArea)
        return;
    // An area whose updates are off already (its window's are) is painted when they come on.
    if (!m_rowsArea->updatesEnabled())
        return;
    m_rowsArea->setUpdatesEnabled(false);
    m_rowsHeld = true;
}

bool i_DravinTableWidget::m_releaseRows()
{
    if (!m_rowsHeld)
        return false;
    m_rowsHeld = false;
    // Updates on again: the whole area is scheduled for repainting.
    if (m_rowsArea)
        m_rowsArea->setUpdatesEnabled(true);
    if (m_model)
        m_model->m_repainted = true;
    return true;
}

bool i_DravinTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (m_rowsHeld && watched == m_rowsArea) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutDirectionChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
            m_releaseRows();
            break;
        default:
            break;
        }
    }
    return TADockWidget::eventFilter(watched, event);
}

bool i_DravinTableWidget::event(QEvent *event)
{
    // The dock moved in its window or shown again: its rows' area with it.
    if (m_rowsHeld && (event->type() == QEvent::Move || event->type() == QEvent::Show))
        m_releaseRows();
    return TADockWidget::event(event);
}

void i_DravinTableWidget::slotRepaintVisible()
{
    repaintVisible(false);
}

void i_DravinTableWidget::repaintVisible(bool force)
{
    if (!force) {
        if (!isVisible() || !(dockVisible || isFloating()))
            return;
        if (!m_rowsHeld && (!m_model || m_model->m_repainted))
            return;
    }
    m_releaseRows();
    // Painted now.
    QWidget *viewport = m_pTableView->viewport();
    viewport->repaint(viewport->visibleRegion());
    if (force) {
        m_pTableView->update();
        update();
        repaint();
    }
    if (m_model)
        m_model->m_repainted = true;
}

void i_DravinTableWidget::resizeEvent(QResizeEvent *event)
{
    // Resized: the rows are painted with the rest of the dock once the layout is done (a
    // repaint here, amid the layout, would paint what is about to move).
    m_releaseRows();
    TADockWidget::resizeEvent(event);
}

// ---- Trimming before inserts -----------------------------------------------------------------

i_DravinTableWidget *i_DravinTableWidget::m_findTableDock(QPointer<i_DravinTableWidget> &cache,
                                                          const QString &name) const
{
    if (cache && cache->objectName() == name)
        return cache;
    cache = nullptr;
    if (QObject *top = parent())
        cache = top->findChild<i_DravinTableWidget *>(name);
    return cache;
}

void i_DravinTableWidget::m_trimKeepingCurrent(i_DravinTableWidget *dock)
{
    if (!dock)
        return;
    DravinTableModel *model = dock->getModel();
    QItemSelectionModel *selection = dock->getSelectionModel();
    if (!model || !selection || !selection->currentIndex().isValid())
        return;
    const int current = selection->currentIndex().row();
    while (model->maxDepth() != 0 && model->getRecordCount() > model->maxDepth()) {
        if (!model->removeRowAt(current == 0 ? 1 : 0))
            break;
    }
}

bool i_DravinTableWidget::m_hasCurrentRow(i_DravinTableWidget *dock)
{
    if (!dock || !dock->m_pTableView || !dock->m_pTableView->selectionModel())
        return false;
    return dock->m_pTableView->selectionModel()->currentIndex().isValid();
}

bool i_DravinTableWidget::historyHasCurrentRow() const
{
    return m_hasCurrentRow(m_findTableDock(m_historyDock, dockName(TA_DOCK_WIDGET_NAME_HISTORY)))
           || m_hasCurrentRow(m_findTableDock(m_repeatDock, dockName(TA_DOCK_WIDGET_NAME_REPEAT)));
}

void i_DravinTableWidget::prepareHistory2Insert()
{
    m_trimKeepingCurrent(m_findTableDock(m_historyDock, dockName(TA_DOCK_WIDGET_NAME_HISTORY)));
    m_trimKeepingCurrent(m_findTableDock(m_repeatDock, dockName(TA_DOCK_WIDGET_NAME_REPEAT)));
}

void i_DravinTableWidget::slotInsertFromTable(const QSharedPointer<DravinTableRecord> &cmd_ptr)
{
    if (!m_model || !m_model->isEnabledHistory())
        return;
    if (!cmd_ptr) {
        qCritical() << "DravinTableModel::slotInsertFromTable, rec = " << cmd_ptr.data();
        return;
    }
    prepareHistory2Insert();
    cmd_ptr->created = QDateTime::currentDateTimeUtc();
    m_model->insertPacket(cmd_ptr);
    if (objectName() == dockName(TA_DOCK_WIDGET_NAME_REPEAT) && getModel()) {
        const QModelIndex last = m_model->index(int(m_model->getRecordCount()) - 1, 0);
        m_pTableView->selectionModel()->setCurrentIndex(
            last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

// ---- Selection -------------------------------------------------------------------------------

void i_DravinTableWidget::slotItemClicked(const QModelIndex &)
{
    if (!m_model)
        return;
    const QItemSelection selection = m_pTableView->selectionModel()->selection();
    if (selection.isEmpty())
        return;
    const QModelIndex first = selection.first().topLeft();
    if (first.isValid())
        m_model->slotNewCmdPacketEditFromSel(first, QModelIndex());
}

void i_DravinTableWidget::slotHandleIsAbout2Remove1st()
{
    QItemSelectionModel *selection = getSelectionModel();
    if (!selection || !selection->currentIndex().isValid())
        return;
    // Trimming k rows in one block clears a current row that trimming them one at a time
    // would have cleared: any row up to k (each single removal clears row 0 or 1).
    const int reach = qMax(1, m_model ? m_model->rowsAbout2Remove() : 0);
    if (selection->currentIndex().row() > reach)
        return;
    selection->clearSelection();
    selection->clearCurrentIndex();
    m_pTableView->clearSelection();
}

// ---- Clipboard and context menu ------------------------------------------------------------

void i_DravinTableWidget::copyToClipBoard()
{
    m_copyCells(false);
}

void i_DravinTableWidget::m_copyCells(bool hiddenToo)
{
    QItemSelectionModel *selection = getSelectionModel();
    if (!selection || !m_pTableView->model())
        return;
    QModelIndexList cells;
    const QModelIndexList selected = selection->selectedIndexes();
    for (const QModelIndex &index : selected) {
        if (hiddenToo || !m_pTableView->isColumnHidden(index.column()))
            cells << index;
    }
    if (cells.isEmpty())
        return;
    std::sort(cells.begin(), cells.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });

    QString text;
    QString html = QStringLiteral(
        "<html><style>br{mso-data-placement:same-cell;}</style><table><tr><td>");
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            const bool newRow = cells.at(i).row() != cells.at(i - 1).row();
            text += newRow ? QLatin1Char('\n') : QLatin1Char('\t');
            html += newRow ? QLatin1String("</td></tr><tr><td>") : QLatin1String("</td><td>");
        }
        const QString cell = cells.at(i).data(Qt::DisplayRole).toString();
        text += cell;
        html += cell.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    html += QLatin1String("</td></tr>");

    auto *mime = new QMimeData;
    mime->setHtml(html);
    mime->setText(text);
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

QList<DravinTableRecord *> i_DravinTableWidget::m_selectedCommands() const
{
    QList<DravinTableRecord *> records;
    if (!m_model)
        return records;
    const QList<DravinTableRecord *> all =
        m_model->getListFromSelection(m_pTableView->selectionModel()->selectedIndexes());
    for (DravinTableRecord *rec : all) {
        if (!rec || rec->header.PacName.isEmpty() || !rec->packet || rec->packet->PacType == 1)
            continue;
        records << rec;
    }
    return records;
}

void i_DravinTableWidget::slotHandleContextMenu(const QPoint &pos)
{
    if (!sender())
        return;
    QMenu menu;
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this, &i_DravinTableWidget::copyToClipBoard);
    copy->setShortcut(QKeySequence::Copy);
    QAction *save =
        menu.addAction(QStringLiteral("Save"), this, &i_DravinTableWidget::slotBtnSavePressed);
    save->setShortcut(QKeySequence::Save);
    menu.addSeparator();

    if (m_pTableView->selectionModel() && !m_pTableView->selectionModel()->selectedIndexes().isEmpty()) {
        const QList<DravinTableRecord *> records = m_selectedCommands();
        if (objectName() == dockName(TA_DOCK_WIDGET_NAME_QUEUE)) {
            QMenu *rackMenu = menu.addMenu(tr("Add to rack"));
            emit signalAddCommand2Button(rackMenu, records);
        }
    }
    menu.exec(m_pTableView->mapToGlobal(pos));
}

void i_DravinTableWidget::slotBtnSavePressed()
{
}

void i_DravinTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copyToClipBoard();
    event->accept();
}
