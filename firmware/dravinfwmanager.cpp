// The firmware manager: construction, the choice of device, memory block, commands and file,
// the validation of the entries into the transfer's settings and the dialog's action buttons.

#include "firmware/dravinfwmanager.h"

#include "app/frame/filechooser.h"
#include "firmware/fwtransferengine.h"
#include "model/dravindatamodel.h"
#include "model/dravinmemaccessdesc.h"
#include "model/dravinmemorydesc.h"
#include "model/dravinpacketrecord.h"
#include "model/dravintablerecord.h"
#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"
#include "model/treeitem.h"
#include "model/treemodel.h"
#include "model/treeproxymodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>
#include <QtGlobal>

#include <climits>

// Turns what the operator picks and types in the dialog into the settings of the transfer engine,
// then asks the engine to send. Choosing a device fills the command and memory lists and presets
// them from the device's access description; choosing a command copies its packet into the
// settings and refills the field lists. The action buttons first require a unit, then run one of
// the two updateFromEdits checks, and reach the engine only when it returns true. A refusal leaves
// its reason in m_failure, which m_refuse shows in the status label. The settings object belongs
// to the engine and is the state all these steps share.
DravinFWManager::DravinFWManager(TreeModel *tree, DravinTableModel *historyModel,
                                 QObject *parent)
    : QObject(parent),
      m_treeModel(tree),
      m_dataModel(tree ? tree->getDataModel() : nullptr),
      m_historyModel(historyModel),
      m_engine(new FwTransferEngine(tree, this))
{
    // Must come before the connections below: they use m_pStatusLabel as a receiver, so the label
    // has to exist by then.
    assembleLayout();
    connect(m_engine, &FwTransferEngine::recordToSend, this, &DravinFWManager::m_recordToHistory);
    connect(m_engine, &FwTransferEngine::statusChanged, m_pStatusLabel, &QLabel::setText);
    connect(m_engine, &FwTransferEngine::finished, this, &DravinFWManager::slotSendDirectFinished);
    m_listenForAcks(true);
}

DravinFWManager::~DravinFWManager()
{
    // The dialog goes first: its lists show the proxy, which the QObject base deletes later.
    m_dialog.reset();
}

QString DravinFWManager::statusText() const
{
    return m_pStatusLabel ? m_pStatusLabel->text() : QString();
}

// The chosen unit is kept only in the engine's settings, so the dialog and the engine cannot
// disagree about it. Null means no unit is chosen, which m_unitChosen tests for.
TreeItem *DravinFWManager::selectedDevice() const
{
    return m_engine->settings().device;
}

// ---- Choosing the device, the commands and the memory block --------------------------------

void DravinFWManager::slotDeviceSelected(int)
{
    m_pFwCmdList->clear();
    m_pWriteCmdList->clear();

    // The view shows the proxy, so its index has to be mapped back first: only an index of the
    // source model carries a TreeItem in its internal pointer.
    const QModelIndex source = m_deviceProxy->mapToSource(m_pDeviceView->currentIndex());
    auto *item = source.isValid() ? static_cast<TreeItem *>(source.internalPointer()) : nullptr;
    // An address of 0 marks an entry that is not a unit. The list is then blanked and the device
    // in the settings is not replaced.
    if (!item || item->mapTag.DevAddress == 0) {
        m_pDeviceList->setCurrentIndex(0);
        m_pDeviceList->setCurrentText(QString());
        return;
    }
    m_engine->settings().device = item;
    // The refusal for want of a unit no longer holds.
    if (statusText() == m_noUnitText())
        m_pStatusLabel->clear();

    // The child's row is stored as the entry's data, and m_chooseCommand uses it to find the
    // packet again. The displayed text alone is used only to preselect an entry.
    for (int row = 0; row < item->childCount(); ++row) {
        const QString text = item->child(row)->data(0).toString();
        m_pWriteCmdList->addItem(text, row);
        m_pFwCmdList->addItem(text, row);
    }

    const QString model = item->mapTag.DevModel;
    m_memoryBlocks.clear();
    m_pMemoryList->clear();
    if (m_dataModel) {
        // The model keeps the position of this walk: true starts at the first block for the device
        // model, false goes on to the next, and null ends it. The list entries carry positions in
        // m_memoryBlocks, so both must be filled in the same order.
        for (DravinMemoryDesc *block = m_dataModel->nextMemoryDevModel(model, true); block;
             block = m_dataModel->nextMemoryDevModel(model, false))
            m_memoryBlocks.append(block);
    }
    if (m_memoryBlocks.isEmpty()) {
        QMessageBox::information(m_dialog.get(), tr("Memory map not found"),
                                 tr("Memory map description was not found for device %1\n")
                                     .arg(model));
    } else {
        for (int i = 0; i < m_memoryBlocks.size(); ++i)
            m_pMemoryList->addItem(m_memoryBlocks.at(i)->MemName, i);
    }

    DravinMemAccessDesc *access =
        m_dataModel ? m_dataModel->nextMemAccessDevModel(model, true) : nullptr;
    // Without an access description there are no presets to apply. The command and memory lists
    // filled above stay available for choosing by hand.
    if (!access) {
        QMessageBox::information(m_dialog.get(), tr("Memory descriptor not found"),
                                 tr("Memory access description block was not found for device "
                                    "%1\n")
                                     .arg(model));
        return;
    }

    // The command has to be chosen before its fields are selected below, because m_chooseCommand
    // clears and refills the three field lists. Done the other way round, the described field
    // names would be lost.
    m_selectAccessCommand(access->WriteMemCmd, m_pWriteCmdList,
                          &DravinFWManager::slotWriteCmdSelected,
                          tr("Write memory command %1 not found for device %2\n"));

    // An empty name in the description keeps the current selection, such as the positional default
    // from m_chooseCommand. A name that is not in the list gives index -1, so nothing is selected
    // and m_fieldAt later refuses the field.
    auto select = [](QComboBox *list, const QString &text) {
        if (!text.isEmpty())
            list->setCurrentIndex(list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    };
    // The slot is called directly after the selection so that both address edits receive the start
    // of the default block.
    if (!access->DefaultWriteMem.isEmpty()) {
        select(m_pMemoryList, access->DefaultWriteMem);
        slotMemorySelected(m_pMemoryList->currentIndex());
    }
    select(m_pAddrFieldList, access->WriteMemAddrFld);
    select(m_pSizeFieldList, access->WriteMemSizeFld);
    select(m_pDataFieldList, access->WriteMemDataFld);
    // Zero in the description means no preset: the edit keeps the text it has. The pause below
    // follows the same rule.
    if (access->WriteMemBlockSz != 0)
        m_pBlockSizeEdit->setText(QString::number(access->WriteMemBlockSz));
    if (access->WriteMemPause != 0)
        m_pRepeatTimeEdit->setText(QString::number(access->WriteMemPause));

    m_selectAccessCommand(access->FWUpdateCmd, m_pFwCmdList,
                          &DravinFWManager::slotFwUpdateCmdSelected,
                          tr("Firmware update command %1 not found for device %2\n"));
    select(m_pFwAddrFieldList, access->FWUpdAddrFld);
    select(m_pFwSizeFieldList, access->FWUpdSizeFld);
    select(m_pFwCrcFieldList, access->FWUpdCrc32Fld);
}

// Finds the command by the device's address and the message id, selects the list entry with the
// same text and then calls `chosen` to copy the packet and fill the field lists. A device must
// already be in the settings, since it is used unchecked here. When the tree has no such message,
// `missing` is shown with the id as %1 and the device model as %2.
void DravinFWManager::m_selectAccessCommand(quint32 msgId, QComboBox *list,
                                            void (DravinFWManager::*chosen)(int),
                                            const QString &missing)
{
    const TreeItem *device = m_engine->settings().device;
    if (TreeItem *packet = m_treeModel->findDevMsg(device->mapTag.DevAddress, msgId)) {
        list->setCurrentIndex(list->findText(packet->data(0).toString(),
                                             Qt::MatchExactly | Qt::MatchCaseSensitive));
        (this->*chosen)(list->currentIndex());
    } else {
        QMessageBox::information(m_dialog.get(), tr("Memory descriptor not found"),
                                 missing.arg(msgId).arg(device->mapTag.DevModel));
    }
}

// Copies the packet behind the selected entry into `chosen`, replacing and freeing the earlier
// copy, and offers its fields in all three lists. If the entry has no packet, the earlier copy
// stays but the lists are left empty, so m_fieldAt answers -1 and the validation refuses to send.
void DravinFWManager::m_chooseCommand(QComboBox *commandList,
                                      std::unique_ptr<DravinPacketRecord> &chosen,
                                      QComboBox *const fieldLists[3])
{
    const TreeItem *device = m_engine->settings().device;
    if (!device)
        return;
    const int row = commandList->count() > 0 ? commandList->currentData().toInt() : 0;
    TreeItem *child = device->child(row);
    for (int i = 0; i < 3; ++i)
        fieldLists[i]->clear();
    if (!child || !child->packet)
        return;
    chosen.reset(new DravinPacketRecord(*child->packet));
    // Fields are added in the order of the walk, because m_fieldAt takes the row in the list as
    // the field's number. With only two fields the lists end up at rows 0, 1 and -1, leaving the
    // third unselected.
    for (DravinFieldRecord *field = chosen->nextField(true); field; field = chosen->nextField(false)) {
        for (int i = 0; i < 3; ++i)
            fieldLists[i]->addItem(field->FldName);
    }
    // Address, size and data (or checksum) are taken to be the first three fields.
    for (int i = 0; i < 3; ++i)
        fieldLists[i]->setCurrentIndex(i < fieldLists[i]->count() ? i : -1);
}

void DravinFWManager::slotWriteCmdSelected(int)
{
    QComboBox *const lists[3] = {m_pAddrFieldList, m_pSizeFieldList, m_pDataFieldList};
    m_chooseCommand(m_pWriteCmdList, m_engine->settings().writeCommand, lists);
}

void DravinFWManager::slotFwUpdateCmdSelected(int)
{
    QComboBox *const lists[3] = {m_pFwAddrFieldList, m_pFwSizeFieldList, m_pFwCrcFieldList};
    m_chooseCommand(m_pFwCmdList, m_engine->settings().fwUpdateCommand, lists);
}

void DravinFWManager::slotMemorySelected(int)
{
    // An empty list gives position 0, which the range check below rejects when there are no
    // blocks, so the addresses already typed are kept.
    const int position = m_pMemoryList->count() > 0 ? m_pMemoryList->currentData().toInt() : 0;
    if (position < 0 || position >= m_memoryBlocks.size())
        return;
    // Written in hexadecimal with its prefix because the edits are read back with base 0, which
    // takes the base from the prefix. A block at 134217728 shows as 0x8000000. The same start
    // serves the data transfer and the firmware update until one of them is edited.
    const QString text = QStringLiteral("0x%1").arg(m_memoryBlocks.at(position)->MemAddr, 0, 16);
    m_pBaseAddrEdit->setText(text);
    m_pFwAddrEdit->setText(text);
}

void DravinFWManager::slotHandleFileDialog()
{
    const QString name =
        FileChooser::openFileName(m_dialog.get(), tr("File to send"), m_pFileEdit->text(),
                                     tr("Binary (*.bin);;All files (*.*)"));
    if (name.isEmpty())
        return;
    // The path is taken over only once the file has been read, so a failed choice leaves the
    // previous path, size and checksum together. setText also resets the edit's modified flag, so
    // m_fileEdited does not read the file a second time.
    if (m_showSizeAndCrc(name))
        m_pFileEdit->setText(name);
}

// Reads the whole file to get its length and checksum and puts both into the edits. On failure it
// logs the reason and leaves the edits alone, so each caller decides what happens to the old
// values.
bool DravinFWManager::m_showSizeAndCrc(const QString &name)
{
    // A regular file no larger than a transfer takes: a named pipe or a device would hold the
    // dialog or never end.
    QByteArray data;
    QString why;
    if (readRegularFile(name, FwTransferEngine::kMaxFirmwareBytes, &data, &why)
        != RegularOpen::Opened) {
        qCritical().noquote() << tr("Can't open file %1").arg(quotedText(name))
                                     + QLatin1Char('.') + reasonSentence(why);
        return false;
    }
    m_pFwSizeEdit->setText(QString::number(data.size()));
    m_pFwCrcEdit->setText(QString::asprintf("0x%08x", FwTransferEngine::calcCrc32(data)));
    return true;
}

void DravinFWManager::m_fileEdited()
{
    // Only a path the operator typed: the focus leaving an unchanged edit keeps whatever the
    // size and checksum edits hold (values typed there too).
    if (!m_pFileEdit->isModified())
        return;
    // Cleared before the file is read, so one typed path is tried once, even when it fails.
    m_pFileEdit->setModified(false);
    const QString name = m_pFileEdit->text();
    if (name.isEmpty())
        return;
    // Size and checksum of an earlier file must not stay beside a path that cannot be read. Empty
    // edits do not parse as numbers, so updateFromEditsFWUpdate then refuses.
    if (!m_showSizeAndCrc(name)) {
        m_pFwSizeEdit->clear();
        m_pFwCrcEdit->clear();
    }
}

// ---- Validation -------------------------------------------------------------------------------

int DravinFWManager::m_fieldAt(const DravinPacketRecord *command, const QComboBox *list)
{
    // Gives the number of the selected field, or -1 when no command is chosen, nothing is selected
    // or the command has no field under that number. Callers treat a negative result as a refusal.
    if (!command || list->currentIndex() < 0)
        return -1;
    const quint32 number = quint32(list->currentIndex());
    return command->fields.value(number, nullptr) ? int(number) : -1;
}

// Returns false in every case, so a check can log, remember the reason and leave in one statement.
// m_refuse later reads the remembered text.
bool DravinFWManager::m_fail(const QString &text)
{
    qCritical().noquote() << text;
    m_failure = text;
    return false;
}

// Joins the aborted action and the last reason from m_fail, for example "write operation aborted —
// Size field not found." It therefore belongs right after a failed check, before another one
// replaces the reason.
void DravinFWManager::m_refuse(const QString &aborted)
{
    qCritical().noquote() << aborted;
    m_pStatusLabel->setText(QStringLiteral("%1 \u2014 %2").arg(aborted, m_failure));
}

// Checks the entries one by one and stores each in the settings as soon as it passes. After false
// the settings may hold a mix of new and earlier values, so the caller must not start a transfer.
bool DravinFWManager::updateFromEditsWrite()
{
    FwTransferSettings &s = m_engine->settings();
    if (!s.writeCommand)
        return m_fail(tr("Write memory command not found."));
    if ((s.writeAddrField = m_fieldAt(s.writeCommand.get(), m_pAddrFieldList)) < 0)
        return m_fail(tr("Address field not found."));
    if ((s.writeSizeField = m_fieldAt(s.writeCommand.get(), m_pSizeFieldList)) < 0)
        return m_fail(tr("Size field not found."));
    if ((s.writeDataField = m_fieldAt(s.writeCommand.get(), m_pDataFieldList)) < 0)
        return m_fail(tr("Data field not found."));

    s.filePath = m_pFileEdit->text();
    if (s.filePath.isEmpty())
        return m_fail(tr("File not found."));

    // A block is one message: its whole length must fit the 16-bit length of the head.
    bool ok = false;
    // Base 0 accepts decimal and prefixed hexadecimal, so 256 and 0x100 mean the same. Text that
    // does not parse gives 0 with ok false.
    const int block = m_pBlockSizeEdit->text().toInt(&ok, 0);
    // The sum is made in 64 bits so that a very large block cannot overflow before the comparison.
    // With a command of 12 data bytes, a block of 65523 gives exactly 65535 and passes, while
    // 65524 is refused. The fixed block size counts 4 bytes besides the block instead of the
    // command's own length.
    const qint64 messageLength = block == FwTransferEngine::kFixedBlockSize
                                     ? qint64(block) + 4
                                     : qint64(s.writeCommand->DataLen) + qint64(block);
    if (!ok || block <= 0 || messageLength > 0xFFFF)
        return m_fail(tr("Wrong block size format."));
    s.blockSize = block;

    // Timer periods are ints of milliseconds; 0 would resend on every pass of the event loop.
    const uint repeat = m_pRepeatTimeEdit->text().toUInt(&ok, 10);
    if (!ok || repeat == 0 || repeat > uint(INT_MAX))
        return m_fail(tr("Wrong write cmd period input."));
    // A short but valid period is raised to the minimum with a warning instead of refusing the
    // transfer.
    if (repeat < kMinRepeatMs) {
        qWarning().noquote() << tr("Repeat time %1 ms is too short, %2 ms is used.")
                                    .arg(repeat)
                                    .arg(kMinRepeatMs);
        m_engine->setSendInterval(kMinRepeatMs);
    } else {
        m_engine->setSendInterval(repeat);
    }

    // Entered in seconds and stored in milliseconds. The limit is divided by 1000 so that the
    // product still fits an int: 2147483 seconds is the largest accepted value.
    const uint erase = m_pEraseTimeEdit->text().toUInt(&ok, 10);
    if (!ok || erase == 0 || erase > uint(INT_MAX / 1000))
        return m_fail(tr("Wrong erase timer input."));
    s.erasePeriod = erase * 1000;

    // The block number is stored in 16 bits, so anything above 65535 is refused rather than cut.
    // Zero is allowed.
    const uint start = m_pStartPacketEdit->text().toUInt(&ok, 10);
    if (!ok || start > 0xFFFF)
        return m_fail(tr("Wrong block number input."));
    s.startPacket = quint16(start);

    const int base = m_pBaseAddrEdit->text().toInt(&ok, 0);
    if (!ok)
        return m_fail(tr("Wrong address format."));
    s.baseAddress = base;

    s.deleteTempFiles = m_pDeleteBox->isChecked();
    return true;
}

// Checks only what the update command needs: address, size, checksum and the fields that carry
// them. The file itself is not required, since size and checksum may be typed by hand. As in
// updateFromEditsWrite, values that pass are stored even when a later check fails.
bool DravinFWManager::updateFromEditsFWUpdate()
{
    FwTransferSettings &s = m_engine->settings();
    bool ok = false;
    const uint address = m_pFwAddrEdit->text().toUInt(&ok, 0);
    if (!ok)
        return m_fail(tr("wrong firmware address format"));
    s.fwAddress = address;
    const uint size = m_pFwSizeEdit->text().toUInt(&ok, 0);
    if (!ok)
        return m_fail(tr("wrong firmware size format"));
    s.fwSize = size;
    const uint crc = m_pFwCrcEdit->text().toUInt(&ok, 0);
    if (!ok)
        return m_fail(tr("wrong crc32 format"));
    s.fwCrc = crc;

    if ((s.fwAddrField = m_fieldAt(s.fwUpdateCommand.get(), m_pFwAddrFieldList)) < 0)
        return m_fail(tr("firmware address field not found"));
    // The acknowledgement of the update is read through the write command's address field.
    if ((s.writeAddrField = m_fieldAt(s.writeCommand.get(), m_pAddrFieldList)) < 0)
        return m_fail(tr("Address field not found."));
    if ((s.fwSizeField = m_fieldAt(s.fwUpdateCommand.get(), m_pFwSizeFieldList)) < 0)
        return m_fail(tr("firmware size field not found"));
    if ((s.fwCrcField = m_fieldAt(s.fwUpdateCommand.get(), m_pFwCrcFieldList)) < 0)
        return m_fail(tr("checksum address field not found"));
    return true;
}

// ---- Action buttons ---------------------------------------------------------------------------

QString DravinFWManager::m_noUnitText() const
{
    // Kept in one place because slotDeviceSelected compares the status with this text to decide
    // whether to clear it; any other status message stays.
    return tr("No unit chosen: choose the device in the Device list; nothing was sent.");
}

bool DravinFWManager::m_unitChosen()
{
    if (selectedDevice())
        return true;
    const QString text = m_noUnitText();
    qCritical().noquote() << text;
    m_pStatusLabel->setText(text);
    return false;
}

void DravinFWManager::slotBootLdrEnter()
{
    if (!m_unitChosen())
        return;
    // Entering the boot loader goes through the same full check as a transfer, so fields, file,
    // block size and times must be valid here too.
    if (!updateFromEditsWrite()) {
        m_refuse(tr("write operation aborted"));
        return;
    }
    m_engine->sendEnterBootldr();
}

void DravinFWManager::slotFWErasePressed()
{
    if (!m_unitChosen())
        return;
    // The erase uses the settings of the write command, such as the erase period, so it is
    // validated with the write entries and not with those of the firmware update.
    if (!updateFromEditsWrite()) {
        m_refuse(tr("firmware update operation aborted"));
        return;
    }
    m_engine->sendFlashErase();
}

void DravinFWManager::slotSendDirectPressed()
{
    if (!m_unitChosen())
        return;
    if (!updateFromEditsWrite()) {
        m_refuse(tr("write operation aborted"));
        return;
    }
    // Running first: an action that fails or has nothing to send returns the button to idle.
    m_setTransmitTarget(&DravinFWManager::slotSendDirectPause, tr("Pause"));
    // Handed over just before sending, so a folder changed since the last transfer takes effect
    // now.
    m_engine->settings().tempFileFolder = tempFileFolder;
    // The fixed block size selects a separate way of sending; any other accepted size goes through
    // sendFileDirectly.
    if (m_engine->settings().blockSize == FwTransferEngine::kFixedBlockSize)
        m_engine->sendDataDirectly();
    else
        m_engine->sendFileDirectly();
}

void DravinFWManager::slotFWUpdatePressed()
{
    if (!m_unitChosen())
        return;
    // A path typed without leaving the edit counts as confirmed.
    m_fileEdited();
    // Must follow m_fileEdited, which may have just refreshed or cleared the size and checksum
    // edits that are read here.
    if (!updateFromEditsFWUpdate()) {
        m_refuse(tr("firmware update operation aborted"));
        return;
    }
    m_engine->sendFWUpdate();
}
