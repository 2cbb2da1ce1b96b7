/*
 * A table with two buttons lets the user pick a stored record, which leaves the dock through one
 * of two signals; sending and queueing are up to the receivers. Buttons, keys and
 * slotRepeatLastCommand share two handlers, which read the selection and fetch the record from the
 * model by row. Records from a list file are parsed line by line and enter through the model's own
 * slot. The constructor builds the widgets first and then calls setModel, which prepares the ids
 * and columns.
 */
#include "tables/cmdrepeatdock.h"

#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"
#include "model/dravinpacketrecord.h"
#include "model/dravintablerecord.h"
#include "tables/dravintablemodel.h"
#include "tables/dravintableview.h"

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Hidden in the view only: the model keeps these columns, and copying still includes them.
const int kHiddenColumns[] = {DravinTableModel::COL_DIR,    DravinTableModel::COL_STATUS,
                              DravinTableModel::COL_SENDER, DravinTableModel::COL_SYSTEM,
                              DravinTableModel::COL_MODULE, DravinTableModel::COL_DATA,
                              DravinTableModel::COL_TIME_TO_SEND};
// Pairs of column and width in pixels.
const QPair<int, int> kColumnWidths[] = {{DravinTableModel::COL_CREATED, 180},
                                         {DravinTableModel::COL_RECEIVER, 65},
                                         {DravinTableModel::COL_MESSAGE, 75},
                                         {DravinTableModel::COL_PACKET, 120}};

} // namespace

CmdRepeatDockWidget::CmdRepeatDockWidget(const QString &name,
                                         QSharedPointer<DravinTableModel> model, QWidget *parent,
                                         Qt::WindowFlags flags)
    : i_ReadOnlyTableWidget(name, model, parent, flags)
{
    m_queueEnabled = true;
    m_defaultPath = QStringLiteral("resource/cmd_repeat.txt");

    m_pTableBox = new QGroupBox(this);
    m_pButtonsBox = new QGroupBox(m_pTableBox);
    m_pTableLayout = new QVBoxLayout(m_pTableBox);
    m_pButtonsLayout = new QHBoxLayout(m_pButtonsBox);
    m_pBtnAdd2Q = new QPushButton(tr("To Queue"), m_pButtonsBox);
    m_pBtnAdd2Q->setToolTip(tr("Add command to queue"));
    m_pBtnAdd2Q->setFixedWidth(80);
    m_pBtnRepeat = new QPushButton(tr("Repeat"), m_pButtonsBox);
    m_pBtnRepeat->setToolTip(tr("Send command to server"));
    m_pBtnRepeat->setFixedWidth(80);

    actionShow->setIcon(QIcon(QPixmap(QStringLiteral("resources/icons/loop_alt2_24x21.png"))));

    // The view was made by the base class; adding it to this layout makes it a child of the group
    // box.
    m_pTableLayout->addWidget(m_pTableView);
    m_pTableLayout->addWidget(m_pButtonsBox);
    m_pButtonsLayout->addStretch();
    m_pButtonsLayout->addWidget(m_pBtnAdd2Q, 2);
    m_pButtonsLayout->addWidget(m_pBtnRepeat, 2);
    setWidget(m_pTableBox);

    // Both buttons act on pressed, as the mouse button goes down, not on its release.
    connect(m_pBtnAdd2Q, &QPushButton::pressed, this, &CmdRepeatDockWidget::slotBtnAdd2QPressed);
    connect(m_pBtnRepeat, &QPushButton::pressed, this,
            &CmdRepeatDockWidget::slotBtnSend2ServerPressed);

    // The parameter is given away here and must not be used afterwards; the base class received
    // its own copy of the pointer above.
    setModel(std::move(model));
}

void CmdRepeatDockWidget::setModel(QSharedPointer<DravinTableModel> model)
{
    if (!model)
        return;
    // Every call sets the next id back to 1000000, also for a model that has been filled before.
    // It has to happen before the pointer is moved to the base class below.
    model->m_nextId = kFirstRecordId;
    for (int column : kHiddenColumns)
        m_pTableView->hideColumn(column);
    for (const auto &width : kColumnWidths)
        m_pTableView->setColumnWidth(width.first, width.second);
    i_ReadOnlyTableWidget::setModel(std::move(model));
}

void CmdRepeatDockWidget::updateButtons()
{
    m_pBtnAdd2Q->setEnabled(true);
}

// The flag decides what Enter does in keyPressEvent, and the button follows it here so that both
// change together. "Repeat" is not affected.
void CmdRepeatDockWidget::slotEnabledQueue(bool q_is_enabled)
{
    m_queueEnabled = q_is_enabled;
    m_pBtnAdd2Q->setEnabled(q_is_enabled);
}

// Queues one record per press, that of the first selected index, even if several rows are
// selected. Unlike sending, it does nothing without a selection and does not look at the packet's
// type.
void CmdRepeatDockWidget::slotBtnAdd2QPressed()
{
    QItemSelectionModel *selection = getSelectionModel();
    if (!m_model || !selection)
        return;
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty() || !selected.first().isValid())
        return;
    if (const QSharedPointer<DravinTableRecord> rec =
            m_model->recordPtrAtRow(uint(selected.first().row())))
        emit signalAdd2Que(rec);
}

// Goes by the selection, like the button; the dock does not remember which record was sent last.
void CmdRepeatDockWidget::slotRepeatLastCommand()
{
    slotBtnSend2ServerPressed();
}

void CmdRepeatDockWidget::slotBtnSend2ServerPressed()
{
    QItemSelectionModel *selection = getSelectionModel();
    if (!m_model || !selection)
        return;
    if (m_model->getRecordCount() == 0) {
        qWarning().noquote() << tr("Schedule is empty - nothing to send.");
        return;
    }
    const auto wholeRow = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    // With nothing selected the first row is taken. It exists, because an empty list has already
    // returned above.
    if (!selection->hasSelection())
        selection->select(m_model->index(0, 0), wholeRow);
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty() || !selected.first().isValid())
        return;
    const QModelIndex index = selected.first();
    const QSharedPointer<DravinTableRecord> rec = m_model->recordPtrAtRow(uint(index.row()));
    if (!rec)
        return;
    // Widens a single cell, or narrows several rows, to the one row being handled, so the user
    // sees which record was meant and the next press takes it again. This happens even when the
    // type check below refuses the record.
    selection->select(index, wholeRow);
    // Stops a record whose packet is of another type than COMMAND; a record without a packet is
    // passed on.
    if (rec->packet && rec->packet->PacType != DravinPacketRecord::COMMAND) {
        qWarning().noquote() << tr("You try to send DATAIN, not COMMAND. Nothing has done.");
        return;
    }
    emit signalSendFromRepeatList(rec);
}

// The base handler is not called, so other keys have no effect here. Ctrl+G must come without
// further modifiers, while Return and Enter count with any.
void CmdRepeatDockWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copyToClipBoard();
    else if (event->key() == Qt::Key_G && event->modifiers() == Qt::ControlModifier)
        slotBtnSend2ServerPressed();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        m_queueEnabled ? slotBtnAdd2QPressed() : slotBtnSend2ServerPressed();
}

void CmdRepeatDockWidget::copyToClipBoard()
{
    m_copyCells(true);
}

// The position is taken in the table view's coordinates. exec() returns only once the menu is
// closed, so the menu can live on the stack.
void CmdRepeatDockWidget::slotHandleContextMenu(QPoint pos)
{
    if (!sender())
        return;
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("Copy"), this, &CmdRepeatDockWidget::copyToClipBoard);
    // Shows the key beside the entry; while the menu is closed, keyPressEvent handles the copy
    // key.
    copy->setShortcut(QKeySequence::Copy);
    menu.addSeparator();
    menu.exec(m_pTableView->mapToGlobal(pos));
}

void CmdRepeatDockWidget::loadFromFile(QString path)
{
    if (path.isEmpty() || !m_model)
        return;
    // A regular file only: a named pipe or a device would hold the window or never end.
    QFile file;
    QString why;
    // On failure the reason is logged and the list stays as it was.
    if (openRegularFile(file, path, kUnboundedFile, &why, QIODevice::Text)
        != RegularOpen::Opened) {
        qCritical().noquote() << tr("Can't open file %1").arg(quotedText(path))
                                     + QLatin1Char('.') + reasonSentence(why);
        return;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // A line of blanks is not empty and goes on to be parsed. From the lines A, an unreadable
        // one, B, an empty one and C, only A and B are entered.
        if (line.isEmpty())
            break;
        // A record of its own for every line: nothing of one line is carried into the next.
        const QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
        if (!rec->fromStr(line, m_model->descriptorModelGet())) {
            qCritical().noquote()
                << tr("Error reading command repeat list file at \"%1\", insertion skipped")
                       .arg(quotedText(line));
            continue;
        }
        // Set after parsing, so it replaces whatever status fromStr has left in the record.
        rec->status = DravinTableRecord::WAITSEND;
        m_model->slotUpdateFromCmdEditor(rec);
    }
}
