#include "tables/dravinhistorydock.h"

#include "model/quotedtext.h"
#include "tables/dravintablemodel.h"
#include "model/dravintablerecord.h"
#include "tables/dravintableview.h"
#include "app/frame/toolbar.h"
#include "model/treeitem.h"
#include "model/treemodel.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// A button 25 pixels high and 40 wide, or wider where the widest of the texts it shows needs
// it (a translated text may be longer than the English one). Not the style's size hint: that
// makes every button with a text at least 80 pixels wide.
QPushButton *smallButton(const QStringList &texts, QWidget *parent)
{
    auto *button = new QPushButton(texts.first(), parent);
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(0, 0, 100, 25);
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int chrome = option.rect.width() - contents.width()
        + button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    int width = 40;
    for (const QString &text : texts)
        width = qMax(width, button->fontMetrics().horizontalAdvance(text) + chrome);
    button->setFixedSize(width, 25);
    return button;
}

// Columns the history does not show, and the widths of those it starts with.
const int kHiddenColumns[] = {0, 1, 7, 8, 9, 10, 11, 12, 13};
const int kColumnWidths[] = {30, 80, 180, 60, 60, 80, 260};

} // namespace

DravinHistoryDockWidget::DravinHistoryDockWidget(const QString &name,
                                                 QSharedPointer<DravinTableModel> model,
                                                 QWidget *parent, Qt::WindowFlags flags)
    : i_ReadOnlyTableWidget(name, model, parent, flags)
{
    m_outCount = m_inCount = m_freeCount = 0;
    m_useLocalTime = false;

    m_pTableBox = new QGroupBox(this);
    m_pTableLayout = new QVBoxLayout(m_pTableBox);
    // On/Off names what pressing it does next: as wide as the wider of its two texts.
    m_pEnableButton = smallButton({tr("Off"), tr("On")}, this);
    m_pShowButton = smallButton({tr("Show")}, this);
    m_pShowButton->setEnabled(false);
    m_pClearButton = smallButton({tr("Clear")}, this);
    m_pApplyButton = smallButton({tr("Apply")}, this);
    m_pDepthEdit = new QLineEdit(this);
    // Wide enough for an eight-digit depth: a narrower field shows 10000 as "0000".
    m_pDepthEdit->setFixedSize(
        qMax(40, m_pDepthEdit->fontMetrics().horizontalAdvance(QStringLiteral("99999999")) + 12), 25);
    m_pAutoscrollBox = new QCheckBox(tr("Autoscroll"), this);
    m_pAutoscrollBox->setChecked(true);
    m_pRepaintVisibleBox = new QCheckBox(tr("Repaint visible"), this);
    m_pRepaintVisibleBox->setChecked(false);
    m_pActionsToolBar = new ToolBar(tr("Actions"), this);
    m_pFiltersToolBar = new ToolBar(tr("Filters"), this);
    m_pInLabel = new QLabel(tr("In: %1").arg(0), this);
    m_pOutLabel = new QLabel(tr("Out: %1").arg(0), this);
    m_pFreeLabel = new QLabel(tr("Free: %1").arg(0), this);

    const QString icon = QDir::cleanPath(QDir::current().absoluteFilePath(
        QStringLiteral("resources/icons/clock_24x24.png")));
    if (QFileInfo::exists(icon))
        actionShow->setIcon(QIcon(QPixmap(icon)));

    assembleLayout();

    connect(m_pDepthEdit, &QLineEdit::textEdited, this,
            &DravinHistoryDockWidget::slotDepthEditChanged);
    connect(m_pApplyButton, &QPushButton::pressed, this,
            &DravinHistoryDockWidget::slotButtonDepthPressed);
    connect(m_pEnableButton, &QPushButton::pressed, this,
            &DravinHistoryDockWidget::slotButtonEnablePressed);
    connect(m_pClearButton, &QPushButton::pressed, this, [this] {
        if (m_model)
            m_model->clearTable();
    });
    connect(m_pShowButton, &QPushButton::pressed, this,
            &DravinHistoryDockWidget::slotButtonShowPressed);
    connect(m_pAutoscrollBox, &QCheckBox::toggled, this, &DravinHistoryDockWidget::slotAutoscroll);
    connect(m_pRepaintVisibleBox, &QCheckBox::toggled, this,
            &DravinHistoryDockWidget::slotRepaintVisibleChanged);
    connect(m_pTableView, &DravinTableView::spaceClicked, this,
            &DravinHistoryDockWidget::slotButtonEnablePressed);

    m_tickTimerId = startTimer(kTickMs, Qt::CoarseTimer);

    setModel(model);
}

DravinHistoryDockWidget::~DravinHistoryDockWidget() = default;

void DravinHistoryDockWidget::assembleLayout()
{
    m_pInnerWindow = new QMainWindow;

    m_pActionsToolBar->addWidget(new QLabel(tr("Depth:"), m_pActionsToolBar));
    m_pActionsToolBar->addWidget(m_pDepthEdit);
    m_pActionsToolBar->addWidget(m_pApplyButton);
    m_pActionsToolBar->addSeparator();
    m_pActionsToolBar->addWidget(m_pEnableButton);
    m_pActionsToolBar->addWidget(m_pShowButton);
    m_pActionsToolBar->addWidget(m_pClearButton);
    m_pActionsToolBar->addSeparator();
    m_pActionsToolBar->addWidget(m_pAutoscrollBox);
    m_pActionsToolBar->addWidget(m_pRepaintVisibleBox);

    m_pTableLayout->addWidget(m_pTableView);

    QStatusBar *status = m_pInnerWindow->statusBar();
    status->show();
    status->addWidget(m_pInLabel, 0);
    status->addWidget(m_pOutLabel, 0);
    status->addWidget(m_pFreeLabel, 0);

    m_pInnerWindow->addToolBar(m_pActionsToolBar);
    m_pInnerWindow->addToolBar(m_pFiltersToolBar);
    m_pInnerWindow->setCentralWidget(m_pTableBox);
    m_pInnerWindow->setParent(this);
    setWidget(m_pInnerWindow);
}

void DravinHistoryDockWidget::setModel(QSharedPointer<DravinTableModel> model)
{
    DravinTableModel *old = m_model.data();
    if (old && old != model.data())
        disconnect(this, nullptr, old, nullptr);
    i_ReadOnlyTableWidget::setModel(model);
    if (!m_model)
        return;

    for (int column : kHiddenColumns)
        m_pTableView->hideColumn(column);
    m_pTableView->verticalHeader()->setDefaultSectionSize(20);

    DravinTableModel *m = m_model.data();
    connect(m, &DravinTableModel::signalMaxDepthChanged, this,
            &DravinHistoryDockWidget::slotMaxDepthChanged, Qt::UniqueConnection);
    connect(m, &DravinTableModel::signalIncomingMsg, this,
            &DravinHistoryDockWidget::slotIncreaseCounters, Qt::UniqueConnection);
    // What the senders hand to the model (tables/historyroute.h): counted, and room made
    // around the current row where a sender asks for it.
    connect(m, &DravinTableModel::signalCountSent, this,
            &DravinHistoryDockWidget::slotIncreaseCounters, Qt::UniqueConnection);
    connect(m, &DravinTableModel::signalPrepareInsert, this,
            &DravinHistoryDockWidget::prepareHistory2Insert, Qt::UniqueConnection);
    connect(m_pTableView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DravinHistoryDockWidget::slotCurrentChanged, Qt::UniqueConnection);
    connect(this, &DravinHistoryDockWidget::signalUserSelectionChanged, m,
            &DravinTableModel::slotNewCmdPacketEditFromSel, Qt::UniqueConnection);
    // The free rows follow every change of the table (rows in, trimmed or cleared), not only
    // the counted traffic; the label catches up on the next tick.
    auto recount = [this] { m_countersChanged = true; };
    connect(m, &QAbstractItemModel::rowsInserted, this, recount);
    connect(m, &QAbstractItemModel::rowsRemoved, this, recount);
    connect(m, &QAbstractItemModel::modelReset, this, recount);

    m_pDepthEdit->setText(QString::number(m->maxDepth()));
    m_pApplyButton->setEnabled(false);

    for (int column = 0; column < int(sizeof kColumnWidths / sizeof kColumnWidths[0]); ++column)
        m_pTableView->setColumnWidth(column, kColumnWidths[column]);
    // Every column shown starts at least as wide as its header's text (translated headers are
    // longer); one the operator narrows later elides its header at the end.
    QHeaderView *header = m_pTableView->horizontalHeader();
    header->setTextElideMode(Qt::ElideRight);
    for (int column = 0; column < header->count(); ++column) {
        if (!header->isSectionHidden(column))
            header->resizeSection(column,
                                  qMax(header->sectionSize(column), header->sectionSizeHint(column)));
    }

    if (m_delayedRepaint) {
        const QSignalBlocker blocker(m_pRepaintVisibleBox);
        m_pRepaintVisibleBox->setChecked(true);
    }

    // Received rows reach the table in one block per tick of the model's timer: a view pays
    // for every single row inserted or trimmed, a block costs about as much as one row.
    m->setEnableDelayedDDS(true, kTickMs);

    updateFreeCounter();
}

// ---- Counters --------------------------------------------------------------------------------

void DravinHistoryDockWidget::slotIncreaseCounters(const QSharedPointer<DravinTableRecord> &rec_ptr)
{
    if (!rec_ptr)
        return;
    if (rec_ptr->direction != DravinTableRecord::DIR_IN)
        ++m_outCount;
    else
        ++m_inCount;
    // The labels and the free rows (counting the rows put aside) follow on the next tick.
    m_countersChanged = true;
}

void DravinHistoryDockWidget::updateFreeCounter()
{
    if (!m_model)
        return;
    const qint64 free = qint64(m_model->maxDepth()) - qint64(m_model->getRecordCount());
    m_freeCount = free < 0 ? 0 : quint32(free);
    m_pFreeLabel->setText(tr("Free: %1").arg(m_freeCount));
}

void DravinHistoryDockWidget::updateCounterLabels()
{
    m_countersChanged = false;
    m_pOutLabel->setText(tr("Out: %1").arg(m_outCount));
    m_pInLabel->setText(tr("In: %1").arg(m_inCount));
    updateFreeCounter();
}

// ---- Server reports --------------------------------------------------------------------------

void DravinHistoryDockWidget::slotNewFromDDS(const dravin_message &msg, const QByteArray &data,
                                             const dcs_dravin_to_app_t &dcdMsg)
{
    if (dcdMsg.tag != 0)
        updateFromDDS(msg, data, dcdMsg);
    else
        insertFromDDS(msg, data, dcdMsg);
}

void DravinHistoryDockWidget::slotNewFromFile(const dravin_message &msg, const QByteArray &data,
                                              const dcs_dravin_to_app_t &dcdMsg)
{
    insertFromDDS(msg, data, dcdMsg);
}

void DravinHistoryDockWidget::insertFromDDS(const dravin_message &, const QByteArray &data,
                                            const dcs_dravin_to_app_t &dcdMsg)
{
    if (!m_model)
        return;
    const QSharedPointer<DravinTableRecord> rec = m_model->DCS2TableRecord(dcdMsg, data);
    if (!rec)
        return;

    // The receive filter of the device tree.
    if (rec->treeItem) {
        if (rec->treeItem->isValidRxAddress() == Qt::Unchecked)
            return;
    } else {
        const TreeModel *tree = m_model->descriptorModelGet();
        if (tree && tree->filterUnknown)
            return;
    }

    if (m_useLocalTime)
        rec->created = QDateTime::currentDateTimeUtc();

    // The model trims a block of received rows from the top; a current row the operator
    // holds in the history or repeat table is kept only by trimming before each row, so such
    // a record goes in at once.
    const bool keepCurrentRow = historyHasCurrentRow();
    if (keepCurrentRow && m_model->isEnabledHistory())
        prepareHistory2Insert();
    m_model->enterReceived(rec, keepCurrentRow);
}

void DravinHistoryDockWidget::updateFromDDS(const dravin_message &msg, const QByteArray &data,
                                            const dcs_dravin_to_app_t &dcdMsg)
{
    if (!m_model)
        return;
    // Only the report of a sent message changes the record it names, and only when it is
    // that record's message; any other report is a message of its own.
    QSharedPointer<DravinTableRecord> rec;
    if (dcdMsg.dir == DravinTableRecord::DIR_OUT)
        rec = m_model->recordById(dcdMsg.tag);
    if (!rec || rec->message.msgId != dcdMsg.msgId || rec->message.source != dcdMsg.source
        || rec->message.destination != dcdMsg.destination) {
        insertFromDDS(msg, data, dcdMsg);
        return;
    }

    const QDateTime serverTime = QDateTime::fromMSecsSinceEpoch(dcdMsg.serverTime, Qt::UTC);
    rec->created = serverTime.isValid() ? serverTime : QDateTime::currentDateTimeUtc();
    rec->status = dcdMsg.status == 1 ? DravinTableRecord::SENTOK : DravinTableRecord::SENTERR;
    if (rec->packet)
        rec->stamp = dcdMsg.stampId;
    m_model->slotCommandChanged(rec, this);
}

// ---- Tool bar --------------------------------------------------------------------------------

void DravinHistoryDockWidget::slotCurrentChanged(const QModelIndex &current,
                                                 const QModelIndex &previous)
{
    emit signalUserSelectionChanged(current, previous);
}

void DravinHistoryDockWidget::slotDepthEditChanged(const QString &)
{
    m_pApplyButton->setEnabled(true);
}

void DravinHistoryDockWidget::slotMaxDepthChanged(uint _maxDepth)
{
    m_pDepthEdit->setText(QString::number(_maxDepth));
    m_pApplyButton->setEnabled(false);
    updateFreeCounter();
}

void DravinHistoryDockWidget::slotButtonDepthPressed()
{
    if (!m_model)
        return;
    bool ok = false;
    const uint depth = m_pDepthEdit->text().toUInt(&ok, 10);
    if (!ok) {
        qWarning().noquote() << QStringLiteral("History depth \"%1\" is not a number; the depth "
                                               "stays %2")
                                    .arg(quotedText(m_pDepthEdit->text()))
                                    .arg(m_model->maxDepth());
        slotMaxDepthChanged(m_model->maxDepth());
        return;
    }
    m_model->setMaxDepth(depth);
}

void DravinHistoryDockWidget::slotButtonShowPressed()
{
}

void DravinHistoryDockWidget::slotButtonEnablePressed()
{
    if (!m_model)
        return;
    if (m_model->isEnabledHistory()) {
        m_pEnableButton->setText(tr("On"));
        m_pAutoscrollBox->setChecked(false);
        m_model->slotEnableHistory(false);
    } else {
        m_pEnableButton->setText(tr("Off"));
        m_pAutoscrollBox->setChecked(true);
        m_model->slotEnableHistory(true);
    }
}

bool DravinHistoryDockWidget::onScreen() const
{
    return isVisible() && (dockVisible || isFloating());
}

void DravinHistoryDockWidget::slotAutoscroll(bool)
{
    if (!m_pAutoscrollBox->isChecked() || !m_model || m_model->m_scrolled || !onScreen())
        return;
    // Scrolling follows the new rows: with the delayed repaint on, the rows scrolled into view
    // show with them, at the next period.
    holdRowRepaints();
    m_pTableView->scrollToBottom();
    m_model->m_scrolled = true;
}

void DravinHistoryDockWidget::slotRepaintVisibleChanged(bool state)
{
    if (state)
        setEnableDelayedRepaint(true, m_repaintMs);
    else
        setEnableDelayedRepaint(false, 0);
}

void DravinHistoryDockWidget::setEnableDelayedRepaint(bool on, int ms)
{
    i_ReadOnlyTableWidget::setEnableDelayedRepaint(on, ms);
    const QSignalBlocker blocker(m_pRepaintVisibleBox);
    m_pRepaintVisibleBox->setChecked(m_delayedRepaint);
}

void DravinHistoryDockWidget::keyPressEvent(QKeyEvent *key)
{
    if (key->key() == Qt::Key_Space) {
        slotButtonEnablePressed();
        key->accept();
        return;
    }
    i_ReadOnlyTableWidget::keyPressEvent(key);
}

void DravinHistoryDockWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_tickTimerId) {
        i_ReadOnlyTableWidget::timerEvent(event);
        return;
    }
    if (m_countersChanged)
        updateCounterLabels();
    slotAutoscroll(true);
}
