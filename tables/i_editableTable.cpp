/*
 * Builds a dock with a table beside a scrolling side panel and turns button presses, table view
 * requests and model signals into changes of the shared model. Send times from the panel and from
 * the model meet in slotSPBSetTimePressed, which stores either a shift or a calendar time in the
 * record. Row moves swap records in the model, while deletion is only announced through
 * signalDeleteFromQue. The model may be null, so the slots that use it check first. The Open menu
 * is built from m_quePath and m_queExtension and depends on both being set.
 */
#include "tables/i_editableTable.h"

#include "app/frame/filechooser.h"
#include "model/dravintablerecord.h"
#include "tables/TableViewDelegate.h"
#include "tables/dravintablemodel.h"
#include "tables/dravintableview.h"
#include "tables/panelscrollarea.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *panelButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

} // namespace

i_EditableTable::i_EditableTable(const QString &name, QSharedPointer<DravinTableModel> model,
                                 QWidget *parent, Qt::WindowFlags flags)
    : i_DravinTableWidget(name, std::move(model), parent, flags)
{
    m_pPanelBox = new QGroupBox(this);
    m_pPanelLayout = new QHBoxLayout(m_pPanelBox);
    m_pSideScroll = new PanelScrollArea(m_pPanelBox);
    m_pSideBox = new QGroupBox(m_pSideScroll);
    m_pButtonsLayout = new QVBoxLayout(m_pSideBox);

    m_pBtnDelete = panelButton(tr("Delete (Del)"), tr("Delete selected commands from queue"),
                               m_pSideBox);
    m_pBtnSave = panelButton(tr("Save..."), tr("Use selection to save a set of commands"),
                             m_pSideBox);
    m_pBtnOpen = panelButton(tr("Open"), tr("Append queue from file to current"), m_pSideBox);
    m_pBtnUp = panelButton(tr("Up (Ctrl+Up)"), tr("Move selected command up in queue"),
                           m_pSideBox);
    m_pBtnDown = panelButton(tr("Down (Ctrl+Down)"), tr("Move selected command down in queue"),
                             m_pSideBox);
    // Without parent until a dock that offers validation lays it out.
    m_pBtnValidate = panelButton(tr("Validate"), tr("Recalc and validate time stamps"), nullptr);

    m_pSpinShift = new QDoubleSpinBox(m_pSideBox);
    // Negative shifts cannot be entered here, and QDoubleSpinBox keeps two decimals unless told
    // otherwise, so the finest shift from the panel is 0.01 s.
    m_pSpinShift->setRange(0, 2147483647);
    m_pSpinShift->setToolTip(tr("Shift in sec"));
    m_pBtnSetTime = panelButton(tr("Set time"), QString(), m_pSideBox);

    m_pCalendarBox = new QGroupBox(m_pSideBox);
    m_pCalendarLayout = new QHBoxLayout(m_pCalendarBox);
    m_pCheckCalendar = new QCheckBox(m_pCalendarBox);
    m_pCheckCalendar->setChecked(false);
    m_pLabelCalendar = new QLabel(tr("Calendar time"), m_pCalendarBox);

    m_pDateTimeEdit = new QDateTimeEdit(m_pSideBox);
    setUpSendTimeEdit(m_pDateTimeEdit);
    // Starts hidden to match the unticked calendar box; slotBtnSetTimePressed reads this hidden
    // state to choose which editor supplies the value.
    m_pDateTimeEdit->hide();

    // Both time delegates live as long as the table view given as their parent;
    // slotBtnCheckBoxTime only switches which one serves the send time column. Setting a delegate
    // on a view does not pass ownership.
    m_pShiftDelegate = new DoubleSpinBoxDelegate(m_pTableView);
    m_pDateTimeDelegate = new DateTimeEditDelegate(m_pTableView);
    m_pNotesDelegate = new LineEditDelegate(m_pTableView);
    m_pTableView->setItemDelegateForColumn(DravinTableModel::COL_TIME_TO_SEND, m_pShiftDelegate);
    m_pTableView->setItemDelegateForColumn(DravinTableModel::COL_NOTES, m_pNotesDelegate);

    m_pOpenMenu = new QMenu;

    // Widget tree: the table and the side panel.
    m_pPanelLayout->addWidget(m_pTableView);
    m_pPanelLayout->addWidget(m_pSideScroll);
    m_pButtonsLayout->addWidget(m_pBtnDelete, 0, Qt::AlignTop);
    m_pButtonsLayout->addWidget(m_pBtnUp);
    m_pButtonsLayout->addWidget(m_pBtnDown);
    m_pButtonsLayout->addWidget(m_pBtnSave, 0, Qt::AlignTop);
    m_pButtonsLayout->addWidget(m_pBtnOpen, 0, Qt::AlignTop);
    m_pCalendarLayout->addWidget(m_pLabelCalendar);
    m_pCalendarLayout->addWidget(m_pCheckCalendar);
    m_pButtonsLayout->addWidget(m_pCalendarBox);
    m_pButtonsLayout->addWidget(m_pSpinShift);
    m_pButtonsLayout->addWidget(m_pDateTimeEdit);
    m_pButtonsLayout->addWidget(m_pBtnSetTime);
    m_pButtonsLayout->addStretch();
    m_pSideScroll->setWidget(m_pSideBox);
    setWidget(m_pPanelBox);

    connect(m_pBtnDelete, &QPushButton::pressed, this, &i_EditableTable::slotBtnDeletePressed);
    connect(m_pBtnSave, &QPushButton::pressed, this, &i_EditableTable::slotBtnSavePressed);
    // Connected before the menu is set, so the menu is rebuilt before it pops up on the press.
    connect(m_pBtnOpen, &QPushButton::pressed, this, &i_EditableTable::slotBtnOpenPressed);
    m_pBtnOpen->setMenu(m_pOpenMenu);
    connect(m_pBtnUp, &QPushButton::pressed, this, &i_EditableTable::slotBtnUpPressed);
    connect(m_pBtnDown, &QPushButton::pressed, this, &i_EditableTable::slotBtnDownPressed);
    connect(m_pBtnSetTime, &QPushButton::pressed, this, &i_EditableTable::slotBtnSetTimePressed);
    connect(m_pBtnValidate, &QPushButton::pressed, this,
            &i_EditableTable::slotBtnValidatePressed);
    connect(m_pCheckCalendar, &QCheckBox::stateChanged, this,
            &i_EditableTable::slotBtnCheckBoxTime);
    // The model's signal has to supply value, row and update flag itself, since default arguments
    // do not apply to a connection made through member pointers.
    if (m_model)
        connect(m_model.data(), &DravinTableModel::changeTimeToSend, this,
                &i_EditableTable::slotSPBSetTimePressed);
    connect(m_pTableView, &DravinTableView::deletFromTableView, this,
            &i_EditableTable::slotBtnDeletePressed);
    connect(m_pTableView, &DravinTableView::pgUpFromTableView, this,
            &i_EditableTable::slotBtnUpPressed);
    connect(m_pTableView, &DravinTableView::pgDnFromTableView, this,
            &i_EditableTable::slotBtnDownPressed);
}

i_EditableTable::~i_EditableTable()
{
    // The model may outlive the dock that presented it.
    if (m_model && m_model->m_pParent == this)
        m_model->m_pParent = nullptr;
    // QPushButton::setMenu leaves ownership with the caller and the menu has no parent, so nothing
    // else would free it.
    delete m_pOpenMenu;
    if (m_pBtnValidate && !m_pBtnValidate->parent())
        delete m_pBtnValidate;
}

void i_EditableTable::keyPressEvent(QKeyEvent *event)
{
    i_DravinTableWidget::keyPressEvent(event);
}

// ---- Send times ------------------------------------------------------------------------------

double i_EditableTable::setShift(DravinTableRecord *rec, DravinTableRecord *, double shift)
{
    // Shift and calendar time exclude each other and isAbsTime says which one counts; absTime
    // keeps its old number here, so it must not be read without that flag.
    rec->timeShift = shift;
    rec->isAbsTime = false;
    return shift;
}

double i_EditableTable::setCalendarTime(DravinTableRecord *rec, DravinTableRecord *, double time)
{
    rec->absTime = time;
    rec->timeShift = 0;
    rec->isAbsTime = true;
    return time;
}

// Swaps the editor in the panel and the delegate in the table together, so that both take the same
// kind of value.
void i_EditableTable::slotBtnCheckBoxTime(int state)
{
    if (state == Qt::Unchecked) {
        m_pDateTimeEdit->hide();
        m_pSpinShift->show();
        m_pTableView->setItemDelegateForColumn(DravinTableModel::COL_TIME_TO_SEND,
                                               m_pShiftDelegate);
    } else if (state == Qt::Checked) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The editor is only moved forward: if it shows 10:00 and it is now 10:05 it jumps to
        // 10:05, but a time of 11:00 chosen earlier stays.
        if (m_pDateTimeEdit->dateTime().toMSecsSinceEpoch() < now.toMSecsSinceEpoch())
            m_pDateTimeEdit->setDateTime(now);
        m_pDateTimeEdit->show();
        m_pSpinShift->hide();
        m_pTableView->setItemDelegateForColumn(DravinTableModel::COL_TIME_TO_SEND,
                                               m_pDateTimeDelegate);
    }
}

void i_EditableTable::slotBtnSetTimePressed()
{
    QVariant value;
    // isHidden reports an explicit hide(), so the choice stays right even when the whole dock is
    // not visible. The type in the QVariant then decides between shift and calendar time.
    if (m_pDateTimeEdit->isHidden())
        value = m_pSpinShift->value();
    else
        value = m_pDateTimeEdit->dateTime();
    slotSPBSetTimePressed(value, -1, true);
}

// Finds the record, refuses acknowledgements, stores the time and then refreshes; the returns of
// -1 all come before the record is changed.
int i_EditableTable::slotSPBSetTimePressed(QVariant val_shift, int row, bool update_view)
{
    if (!m_model)
        return -1;
    QItemSelectionModel *selection = m_pTableView->selectionModel();
    const QModelIndexList selected =
        selection ? selection->selectedIndexes() : QModelIndexList();
    if (row == -1 && selected.isEmpty())
        return -1;
    // An explicit row wins over the selection; with several rows selected, only the first index of
    // the selection is used.
    const QModelIndex target = row >= 0 ? m_model->index(row, 0) : selected.first();
    if (!target.isValid())
        return -1;
    DravinTableRecord *rec = m_model->itemPacket(target);
    if (!rec)
        return -1;
    if (rec->packet && rec->packet->PacType == DravinPacketRecord::DATAIN) {
        qWarning().noquote() << tr("It's not allowed to set time for ACK messages!");
        return -1;
    }

    if (val_shift.userType() == QMetaType::QDateTime) {
        const double t = double(val_shift.toDateTime().toMSecsSinceEpoch()) / 1000.0;
        setCalendarTime(rec, nullptr, t);
        if (t < TIME_EPS)
            return target.row();
    } else {
        double s = val_shift.toDouble();
        // A shift below the minimum gap is raised to it: with m_minTimeGapMs at 500, a value of
        // 0.2 gives 200 ms and is stored as 0.5 s.
        if (m_minTimeGapMs > s * 1000)
            s = m_minTimeGapMs / 1000.0;
        setShift(rec, nullptr, s);
    }

    if (update_view) {
        m_model->invalidate();
        m_pTableView->update(target);
        // reset() also clears the selection, so a caller that sets several selected rows in turn
        // should pass update_view as false until it is done.
        m_pTableView->reset();
    }
    return 0;
}

void i_EditableTable::resetAllTimeShifts()
{
    if (!m_model)
        return;
    // Two walks run in step: the index test counts the rows, and nextPacket(true) on the first
    // pass restarts the model's own position.
    for (int i = 0; m_model->index(i, 0).isValid(); ++i) {
        if (DravinTableRecord *rec = m_model->nextPacket(i == 0))
            rec->resetTimeShifts();
    }
}

// ---- Rows ------------------------------------------------------------------------------------

void i_EditableTable::m_moveSelectedRow(int step)
{
    QItemSelectionModel *selection = m_pTableView->selectionModel();
    if (!m_model || !selection || m_rowsLocked())
        return;
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty())
        return;
    const QModelIndex index = selected.first();
    if (!index.isValid())
        return;
    const int row = index.row();
    // The ends of the table do not wrap: with 5 records, row 0 cannot go up and row 4 cannot go
    // down, because 4 >= 5 - 1.
    if (step < 0 ? row == 0 : row >= int(m_model->getRecordCount()) - 1)
        return;
    const QModelIndex other = index.sibling(row + step, index.column());
    if (!other.isValid())
        return;
    DravinTableRecord *a = m_model->itemPacket(index);
    DravinTableRecord *b = m_model->itemPacket(other);
    if (!a || !b)
        return;
    // The record of the upper row is passed first in both directions: moving row 3 up gives the
    // ids of rows 2 and 3, moving it down those of rows 3 and 4.
    if (step < 0)
        m_model->swapRows(b->recId, a->recId);
    else
        m_model->swapRows(a->recId, b->recId);

    // The selection follows the moved record, so repeated presses keep carrying it. The current
    // cell goes into the first visible column, and the Rows flag widens the selection to the whole
    // row.
    int column = 0;
    while (column < m_model->columnCount() && m_pTableView->isColumnHidden(column))
        ++column;
    selection->setCurrentIndex(m_model->index(row + step, column),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_model->invalidate();
    // The swap itself tells the view nothing.
    m_pTableView->viewport()->update();
}

void i_EditableTable::slotBtnUpPressed()
{
    m_moveSelectedRow(-1);
}

void i_EditableTable::slotBtnDownPressed()
{
    m_moveSelectedRow(+1);
}

void i_EditableTable::slotBtnDeletePressed()
{
    QItemSelectionModel *selection = m_pTableView->selectionModel();
    if (!m_model || !selection || m_rowsLocked())
        return;
    // selectedRows() returns only rows selected over their full width, so a selection of a few
    // single cells deletes nothing.
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return;
    m_model->invalidate();
    // Nothing is removed here; the receiver gets the row indexes, which can be relied on only
    // until the model's rows change.
    emit signalDeleteFromQue(rows);
}

// ---- Validation ------------------------------------------------------------------------------

bool i_EditableTable::check_for_ACK_duplication(DravinTableModel &model)
{
    // The time result is needed for the call but dropped, so a table with bad times still returns
    // true when its acknowledgements are in order.
    bool ackOrderValid = true;
    bool timeValid = true;
    model.invalidate(ackOrderValid, timeValid);
    return ackOrderValid;
}

int i_EditableTable::m_validateAndPack(bool &ackOrderValid, bool &timeValid, QByteArray &block)
{
    // The caller must have checked m_model, which is used here without a test. Packing follows
    // validation even when a flag comes back false.
    ackOrderValid = true;
    timeValid = true;
    m_model->invalidate(ackOrderValid, timeValid);
    return m_model->toByteArray(block);
}

void i_EditableTable::m_setUpColumns(std::initializer_list<int> hidden,
                                     std::initializer_list<QPair<int, int>> widths)
{
    for (int column : hidden)
        m_pTableView->hideColumn(column);
    for (const auto &width : widths)
        m_pTableView->setColumnWidth(width.first, width.second);
    // Several docks may share the model; the last one to call this is its presenting dock, and the
    // destructor clears the pointer only if it still names the dock being destroyed.
    if (m_model)
        m_model->m_pParent = this;
}

void i_EditableTable::slotBtnValidatePressed()
{
    if (!m_model)
        return;
    bool ackOrderValid = true;
    bool timeValid = true;
    QByteArray block;
    const int length = m_validateAndPack(ackOrderValid, timeValid, block);
    showValidationResults(ackOrderValid, timeValid, length);
}

void i_EditableTable::showValidationResults(bool ackOrderValid, bool timeValid, int length)
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString text;
    const QString total = tr("\nTotal binary length is %1 bytes").arg(length);
    // The order of the tests sets which message wins: an empty table comes first, and when both
    // flags are false the time message is shown. The length is added only when positive, so a
    // failed table with length -1 shows just the reason.
    if (length == 0) {
        text = tr("List is empty");
    } else if (!ackOrderValid && timeValid) {
        text = tr("Validation failed! Found ACK without anterior COMMAND");
        if (length > 0)
            text += total;
    } else if (!timeValid) {
        text = tr("Validation failed! Check for time consistency.");
        if (length > 0)
            text += total;
    } else if (length < 0) {
        // Valid rows that cannot be packed are no success.
        text = tr("Validation failed! The binary table block cannot be built.");
    } else {
        icon = QMessageBox::Information;
        text = tr("Validation success.") + total;
    }
    QMessageBox box(icon, objectName(), text, QMessageBox::Ok, this);
    box.exec();
}

// ---- Table files -----------------------------------------------------------------------------

void i_EditableTable::setDefaultQuePath(QString que_path)
{
    m_quePath = std::move(que_path);
    // The menu filter uses m_queExtension, so a derived dock must set the extension before calling
    // this.
    updateOpenMenu();
}

void i_EditableTable::updateOpenMenu()
{
    // clear() deletes the old actions the menu owns, so m_pActFromFile has to be taken anew after
    // it.
    m_pOpenMenu->clear();
    m_pActFromFile = m_pOpenMenu->addAction(tr("From file..."));
    connect(m_pActFromFile, &QAction::triggered, this, &i_EditableTable::slotActOpenQueFromFile);
    QDirIterator files(m_quePath, {QStringLiteral("*%1").arg(m_queExtension)}, QDir::Files);
    while (files.hasNext()) {
        files.next();
        QAction *action = m_pOpenMenu->addAction(files.fileName());
        // The text is only the name; the action carries the whole path.
        action->setData(files.fileInfo().absoluteFilePath());
        connect(action, &QAction::triggered, this, &i_EditableTable::slotActOpenQue);
    }
}

void i_EditableTable::slotBtnOpenPressed()
{
    updateOpenMenu();
}

void i_EditableTable::slotActOpenQue()
{
    // sender() is set only during a signal call, so calling this slot directly loads nothing.
    if (auto *action = qobject_cast<QAction *>(sender()))
        loadFromFile(action->data().toString());
}

void i_EditableTable::slotActOpenQueFromFile()
{
    const QString name = FileChooser::openFileName(
        this, QStringLiteral("Open queue from file"), m_quePath,
        QStringLiteral("Dravin Queue (*") + m_queExtension + QStringLiteral(")"));
    if (!name.isEmpty())
        loadFromFile(name);
}

bool i_EditableTable::slotOpenQueueFromFile(QString filename)
{
    return loadFromFile(std::move(filename));
}

bool i_EditableTable::loadFromFile(QString fname)
{
    if (fname.isEmpty())
        return false;
    if (!m_model || !m_model->descriptorModelGet())
        return false;
    if (!m_model->loadFromFile(fname))
        return false;
    m_model->invalidate();
    m_pTableView->update(m_model->index(int(m_model->getRecordCount()) - 1, 0));
    m_pTableView->reset();
    return true;
}

void i_EditableTable::slotBtnSavePressed()
{
    m_pTableView->selectAll();
    if (!m_model || m_model->getRecordCount() == 0) {
        qWarning().noquote() << tr("Queue is empty - nothing to save");
        return;
    }
    QString name = FileChooser::saveFileName(
        this, tr("Save table to file"),
        m_quePath + QDir::separator() + QStringLiteral("untitled") + m_queExtension,
        tr("Dravin Queue (*%1)").arg(m_queExtension));
    if (name.isEmpty() || name == m_queExtension)
        return;
    // The comparison ignores case: with .que as the extension, plan.QUE stays as it is, plan
    // becomes plan.que and plan.txt becomes plan.txt.que.
    if (name.right(m_queExtension.size()).compare(m_queExtension, Qt::CaseInsensitive) != 0)
        name += m_queExtension;
    m_model->slotSaveTableNative(name);
    updateOpenMenu();
}
