/*
 * Edits a table of timed commands and sends it as one message or saves it to a file. Sending runs
 * in a fixed order: the base class validates and packs the rows into a binary block, the size is
 * checked, and a new record built around that block leaves through scheduleReady. Configuration
 * values arrive by name through slotParamChanged, which sets the board address used as destination
 * and passes the time shift on to the table model.
 */
#include "tables/commandschedule.h"

#include "app/frame/filechooser.h"
#include "model/dravinconfigdata.h"
#include "model/dravintablerecord.h"
#include "model/treeitem.h"
#include "tables/dravintablemodel.h"
#include "tables/dravintableview.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

CommandSchedule::CommandSchedule(const QString &name, QSharedPointer<DravinTableModel> model,
                                 QWidget *parent, Qt::WindowFlags flags)
    : i_EditableTable(name, std::move(model), parent, flags)
{
    m_boardAddress = kDefaultBoardAddress;
    m_queExtension = QStringLiteral(".sch");
    m_minTimeGapMs = 0;
    setModel();

    // cleanPath drops the trailing separator: "resources/schedule/" becomes "resources/schedule".
    // The save dialog's path adds its own separator after the folder.
    const QString folder = QDir::cleanPath(QStringLiteral("resources") + QDir::separator()
                                           + QStringLiteral("schedule") + QDir::separator());
    setDefaultQuePath(folder);

    m_pBtnSendSchedule = new QPushButton(tr("Send Schedule"), m_pBtnDelete->parentWidget());
    m_pButtonsLayout->insertWidget(0, m_pBtnSendSchedule, 0, Qt::AlignTop);
    // The layout (and with it the side panel) takes the validate button; before the stretch.
    m_pButtonsLayout->insertWidget(m_pButtonsLayout->count() - 1, m_pBtnValidate);
    actionAdd->setVisible(true);

    connect(m_pTableView, &QAbstractItemView::activated, this, &CommandSchedule::updateButtons);
    connect(m_pBtnSendSchedule, &QPushButton::pressed, this,
            &CommandSchedule::slotBtnSendSchedulePressed);
}

// The first list holds the hidden columns, the second the widths of the shown ones. Together they
// name columns 0 to 14 once each, so a column that changes sides has to move from one list to the
// other.
void CommandSchedule::setModel()
{
    // Shown: receiver, sender, message, packet, time to send, notes, absolute time to send.
    m_setUpColumns({0, 1, 2, 7, 8, 9, 10, 11},
                   {{3, 60}, {4, 60}, {5, 70}, {6, 230}, {12, 180}, {13, 260}, {14, 180}});
}

// The dock keeps no copy of the shift: without a model the value is dropped.
void CommandSchedule::setStartTimeShiftSec(int seconds)
{
    if (DravinTableModel *model = getModel())
        model->setStartTimeShiftSec(seconds);
}

// Goes through slotParamChanged so that both sources of a value are parsed alike. A parameter that
// is missing leaves the current setting as it is.
void CommandSchedule::applyParameters(const DravinConfigData &config)
{
    for (const QString &name :
         {QStringLiteral("BoardAddress"), QStringLiteral("SchedulerTimeShiftSec")}) {
        if (config.existParameter(name))
            slotParamChanged(name, config.getParameter(name));
    }
}

void CommandSchedule::updateButtons()
{
    m_pBtnSendSchedule->setEnabled(true);
    m_pBtnDelete->setEnabled(true);
}

void CommandSchedule::keyPressEvent(QKeyEvent *event)
{
    i_EditableTable::keyPressEvent(event);
}

void CommandSchedule::slotParamChanged(QString name, QString value)
{
    // Base 0 goes by the prefix: "0x10" gives 16, "010" gives 8 and "10" gives 10.
    if (name == QLatin1String("BoardAddress"))
        m_boardAddress = value.toUInt(nullptr, 0);
    else if (name == QLatin1String("SchedulerTimeShiftSec"))
        setStartTimeShiftSec(value.toInt(nullptr, 0));
}

void CommandSchedule::slotBtnSendSchedulePressed()
{
    if (!m_model)
        return;
    bool ackOrderValid = true;
    bool timeValid = true;
    QByteArray block;
    // Fills both flags and the block. A block is sent only if its size is positive and both flags
    // are still true; otherwise the operator sees the results.
    const int size = m_validateAndPack(ackOrderValid, timeValid, block);
    if (size <= 0 || !ackOrderValid || !timeValid) {
        showValidationResults(ackOrderValid, timeValid, size);
        return;
    }
    // The message's length field has 16 bits: a longer block would be cut short on board.
    if (size > std::numeric_limits<quint16>::max()) {
        QMessageBox box(QMessageBox::Warning, objectName(),
                        tr("Schedule is too long: its binary block of %1 bytes exceeds the "
                           "%2 bytes one message carries. Nothing was sent.")
                            .arg(size)
                            .arg(std::numeric_limits<quint16>::max()),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }

    const QSharedPointer<DravinTableRecord> first = m_model->recordPtrAtRow(0);
    if (!first)
        return;
    dravin_message msg;
    msg.msgId = kScheduleMsgId;
    // The whole schedule goes out under the centre address of its first row, or under 1 if that
    // row has no tree item.
    msg.source = first->treeItem ? quint16(first->treeItem->mapTag.CenterAddr) : quint16(1);
    msg.destination = quint16(m_boardAddress);
    msg.length = quint16(size);
    // This points into the local block, so the block must stay alive and unchanged while msg is in
    // use.
    msg.data = reinterpret_cast<uint8_t *>(block.data());

    // Works on a copy, so that the first row of the table keeps its own status and header. What
    // the copy brings from that command is overwritten below with the schedule's values.
    const QSharedPointer<DravinTableRecord> rec(new DravinTableRecord(*first));
    rec->status = DravinTableRecord::WAITSEND;
    rec->copyDravinMessage(msg);
    rec->dataBytes = block;
    rec->header.PacId = kScheduleMsgId;
    rec->header.PacName = QStringLiteral("Schedule");
    rec->receiver = m_boardAddress;
    emit scheduleReady(rec);
}

void CommandSchedule::slotBtnSavePressed()
{
    m_pTableView->selectAll();
    if (!m_model || m_model->getRecordCount() == 0) {
        qWarning().noquote() << tr("Schedule is empty - nothing to save");
        return;
    }
    const QString binary = QStringLiteral(".bin");
    QString name = FileChooser::saveFileName(
        this, tr("Save table to file"),
        m_quePath + QDir::separator() + QStringLiteral("untitled") + m_queExtension,
        tr("Dravin Queue (*%1);;Dravin Binary Queue (*%2)").arg(m_queExtension, binary));
    // An empty name means the dialog was cancelled; a bare ".sch" is no usable name and is treated
    // the same.
    if (name.isEmpty() || name == m_queExtension)
        return;
    // Both extensions have four characters, so the last four decide, in either case of letters.
    // "plan.BIN" stays as it is and is saved as binary, while "plan" becomes "plan.sch" and
    // "plan.txt" becomes "plan.txt.sch".
    const QString tail = name.right(4);
    if (tail.compare(m_queExtension, Qt::CaseInsensitive) != 0
        && tail.compare(binary, Qt::CaseInsensitive) != 0)
        name += m_queExtension;

    const int result = name.right(4).compare(m_queExtension, Qt::CaseInsensitive) == 0
                           ? m_model->slotSaveTableNative(name)
                           : m_model->slotSaveTableBinary(name);
    const QString title = tr("Save table to file...");
    // A positive result is success, 0 an empty file and a negative one a failed write.
    if (result > 0)
        QMessageBox(QMessageBox::Information, title, tr("File saved successfully."),
                    QMessageBox::Ok, this)
            .exec();
    else if (result == 0)
        QMessageBox(QMessageBox::Warning, title, tr(" Warning: empty file!"), QMessageBox::Ok,
                    this)
            .exec();
    else
        QMessageBox(QMessageBox::Warning, title, tr(" Warning: File write failed!"),
                    QMessageBox::Ok, this)
            .exec();
    updateOpenMenu();
}
