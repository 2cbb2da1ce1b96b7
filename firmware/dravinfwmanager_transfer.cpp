// The firmware manager's transfer: the records of the four actions, sending the record on the
// air and resending it until the unit acknowledges it, pause, resume and cancel, and the block
// files of a transfer.

#include "firmware/dravinfwmanager.h"

#include "model/dravintablerecord.h"
#include "model/treeitem.h"
#include "tables/dravintablemodel.h"
#include "tables/historyroute.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <zlib.h>

#include <array>

quint32 DravinFWManager::calcCrc32(const QByteArray &data)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto *bytes = reinterpret_cast<const Bytef *>(data.constData());
    qint64 left = data.size();
    while (left > 0) {
        const uInt chunk = uInt(qMin<qint64>(left, 1 << 30));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
    return quint32(crc);
}

// ---- Building records ------------------------------------------------------------------------

DravinFWManager::Record DravinFWManager::m_newRecord(quint16 msgId, quint16 length)
{
    Record rec(new DravinTableRecord);
    rec->direction = DravinTableRecord::DIR_OUT;
    rec->message.msgId = msgId;
    rec->message.source = quint16(m_selectedDevice ? m_selectedDevice->mapTag.CenterAddr : 0);
    rec->message.destination =
        quint16(m_selectedDevice ? m_selectedDevice->mapTag.DevAddress : 0);
    rec->message.length = length;
    rec->fillFromDravinMsg(m_treeModel, false);
    if (!rec->packet) {
        const QString text = tr("Command %1 for device %2 doesn't exist")
                                 .arg(msgId)
                                 .arg(m_selectedDevice ? m_selectedDevice->mapTag.DevName
                                                       : QString());
        qWarning().noquote() << text;
        m_abortAction(text);
        return Record();
    }
    rec->created = QDateTime::currentDateTimeUtc();
    return rec;
}

DravinFWManager::Record DravinFWManager::m_newCommandRecord(const DravinPacketRecord &command,
                                                            const std::array<int, 3> &fields,
                                                            const std::array<QVariant, 3> &values)
{
    const Record rec = m_newRecord(quint16(command.PacId), 0);
    if (!rec)
        return rec;
    rec->message.length = quint16(command.DataLen);
    rec->header.DataLen = command.DataLen;
    for (auto it = rec->fieldValues.begin(); it != rec->fieldValues.end(); ++it) {
        for (int i = 0; i < 3; ++i) {
            if (int(it.key()) == fields[size_t(i)]) {
                it.value() = values[size_t(i)];
                break;
            }
        }
    }
    return rec;
}

void DravinFWManager::m_setField(DravinTableRecord &rec, quint32 field, const QVariant &value)
{
    // Only a field the command's description has: a value for another number would be
    // composed into a message the unit does not expect, or not at all.
    const auto it = rec.fieldValues.find(field);
    if (it != rec.fieldValues.end())
        it.value() = value;
}

bool DravinFWManager::m_appendComposed(const Record &rec)
{
    if (!rec->composeDravinMessage()) {
        const QString text = tr("Can't compose message %1 for device %2")
                                 .arg(rec->header.PacId)
                                 .arg(m_selectedDevice ? m_selectedDevice->mapTag.DevName
                                                       : QString());
        qCritical().noquote() << text;
        m_abortAction(text);
        return false;
    }
    rec->status = DravinTableRecord::WAITSEND;
    m_pending.append(rec);
    return true;
}

void DravinFWManager::m_abortAction(const QString &why)
{
    m_sendTimer->stop();
    m_pending.clear();
    removeTempFiles();
    m_setStatus(why);
    slotSendDirectFinished();
}

bool DravinFWManager::m_openFirmware(QFile &file)
{
    file.setFileName(m_filePath);
    if (file.open(QIODevice::ReadOnly))
        return true;
    const QString text = tr("Can't open file %1").arg(m_filePath);
    qCritical().noquote() << text;
    m_setStatus(text);
    return false;
}

bool DravinFWManager::m_readFirmwareForBlocks(QByteArray &data)
{
    if (m_filePath.isEmpty())
        return false;
    QFile file;
    if (!m_openFirmware(file)) {
        m_abortAction(statusText());
        return false;
    }
    m_pending.clear();
    data = file.readAll();
    file.close();
    return true;
}

bool DravinFWManager::m_haveBlocksToSend(quint32 count)
{
    if (count == 0) {
        m_abortAction(tr("File %1 is empty").arg(m_filePath));
        return false;
    }
    if (m_startPacket >= count) {
        m_abortAction(tr("Transmit since packet %1: the file has %2 packets")
                          .arg(m_startPacket)
                          .arg(count));
        return false;
    }
    return true;
}

// ---- The four actions --------------------------------------------------------------------

void DravinFWManager::sendEnterBootldr()
{
    m_pending.clear();
    const Record rec = m_newRecord(kEnterBootloaderId, 0);
    if (!rec || !m_appendComposed(rec))
        return;
    m_sendInterval = kCommandIntervalMs;
    slotTimeoutSend();
    // The entry goes out once: the unit restarts and does not answer it.
    m_sendTimer->stop();
    m_pending.clear();
}

void DravinFWManager::sendFlashErase()
{
    if (m_filePath.isEmpty())
        return;
    QFile file;
    if (!m_openFirmware(file))
        return;
    m_pending.clear();
    const quint32 size = quint32(file.size());
    file.close();

    const Record rec = m_newRecord(kFlashEraseId, 8);
    if (!rec)
        return;
    m_setField(*rec, 0, quint32(m_baseAddress));
    m_setField(*rec, 1, size);
    if (!m_appendComposed(rec))
        return;
    m_sendInterval = m_erasePeriod;
    slotTimeoutSend();
}

void DravinFWManager::sendFileDirectly()
{
    QByteArray data;
    if (!m_readFirmwareForBlocks(data))
        return;
    const QByteArray baseName = QFileInfo(m_filePath).fileName().toLatin1();
    const QByteArray folder = tempFileFolder.toLatin1();
    const quint32 size = quint32(data.size());
    const quint32 block = quint32(m_blockSize);
    const quint32 count = size / block + (size % block ? 1 : 0);
    if (!m_haveBlocksToSend(count))
        return;

    for (quint32 i = m_startPacket; i < count; ++i) {
        const quint32 offset = block * i;
        const quint32 address = quint32(m_baseAddress) + block * i;
        const quint32 length = qMin(block, size - offset);
        const QString name = QString::asprintf("%s_b%u_a0x%08x_s%u_%s", folder.constData(), i,
                                               address, length, baseName.constData());

        QSaveFile blockFile(name);
        bool written = blockFile.open(QIODevice::WriteOnly);
        written = written && blockFile.write(data.constData() + offset, length) == qint64(length);
        written = written && blockFile.flush() && blockFile.commit();
        if (!written) {
            blockFile.cancelWriting();
            const QString text = tr("Can't create file %1").arg(name);
            qCritical().noquote() << text;
            m_abortAction(text);
            return;
        }
        m_tempFiles.append(name);

        const Record rec = m_newCommandRecord(*m_writeCommand,
                                              {m_writeAddrField, m_writeSizeField, m_writeDataField},
                                              {address, length, name});
        if (!rec || !m_appendComposed(rec))
            return;
    }
    slotTimeoutSend();
}

void DravinFWManager::sendDataDirectly()
{
    QByteArray data;
    if (!m_readFirmwareForBlocks(data))
        return;
    const int block = m_blockSize;
    int count = data.size() / block;
    if (data.size() % block != 0) {
        ++count;
        data.append(QByteArray(count * block - data.size(), '\0'));
    }
    if (!m_haveBlocksToSend(quint32(count)))
        return;

    for (int i = m_startPacket; i < count; ++i) {
        // The description decides the length the record is composed to, as for the erase.
        const Record rec = m_newRecord(kBlockWriteId, quint16(block + 4));
        if (!rec)
            return;
        m_setField(*rec, 0, quint32(m_baseAddress) + quint32(block) * quint32(i));
        m_setField(*rec, 1, data.mid(block * i, block));
        if (!m_appendComposed(rec))
            return;
    }
    slotTimeoutSend();
}

void DravinFWManager::sendFWUpdate()
{
    m_pending.clear();
    const Record rec = m_newCommandRecord(*m_fwUpdateCommand,
                                          {m_fwAddrField, m_fwSizeField, m_fwCrcField},
                                          {m_fwAddress, m_fwSize, m_fwCrc});
    if (!rec || !m_appendComposed(rec))
        return;
    m_sendInterval = kCommandIntervalMs;
    slotTimeoutSend();
}

// ---- Sending and acknowledgements -------------------------------------------------------------

void DravinFWManager::slotTimeoutSend()
{
    m_sendTimer->stop();
    if (m_pending.isEmpty()) {
        m_setStatus(tr("Transfer complete"));
        removeTempFiles();
        slotSendDirectFinished();
        return;
    }

    const Record onAir = m_pending.first();
    m_expectedAck = m_writeAddrField >= 0
                        ? onAir->fieldValues.value(quint32(m_writeAddrField), 0u).toUInt()
                        : 0u;

    Record copy(new DravinTableRecord(*onAir));
    copy->created = QDateTime::currentDateTimeUtc();
    sendThroughHistory(m_historyModel, copy);

    m_sendTimer->start(int(m_sendInterval));
    m_setStatus(tr("Sending packets, %1 remains").arg(m_pending.size()));
}

void DravinFWManager::slotIncomingMsgHandle(const QSharedPointer<DravinTableRecord> &rec_ptr)
{
    if (!rec_ptr) {
        qCritical().noquote() << "Error: DravinFWManager::slotIncomingMsgHandle: empty record.";
        return;
    }
    if (m_pending.isEmpty() || rec_ptr->message.msgId != kAcknowledgeId)
        return;
    // Only the unit the record on the air went to can acknowledge it.
    if (rec_ptr->message.source != m_pending.first()->message.destination)
        return;
    if (!rec_ptr->fieldValues.isEmpty()
        && qAsConst(rec_ptr->fieldValues).first().toUInt() == m_expectedAck) {
        m_pending.removeFirst();
        slotTimeoutSend();
        return;
    }
    m_sendTimer->start(int(m_sendInterval));
}

// ---- Pause, resume, finish, cancel --------------------------------------------------------

void DravinFWManager::m_setTransmitTarget(void (DravinFWManager::*slot)(), const QString &text)
{
    if (!m_pTransmitButton)
        return;
    disconnect(m_transmitConnection);
    m_transmitConnection = connect(m_pTransmitButton, &QPushButton::released, this, slot);
    m_pTransmitButton->setText(text);
}

void DravinFWManager::m_listenForAcks(bool on)
{
    if (on && !m_ackConnection && m_historyModel) {
        m_ackConnection = connect(m_historyModel, &DravinTableModel::signalIncomingMsg, this,
                                  &DravinFWManager::slotIncomingMsgHandle);
    } else if (!on && m_ackConnection) {
        disconnect(m_ackConnection);
    }
}

void DravinFWManager::slotSendDirectPause()
{
    m_listenForAcks(false);
    m_sendTimer->stop();
    m_setTransmitTarget(&DravinFWManager::slotSendDirectResume, tr("Resume"));
}

void DravinFWManager::slotSendDirectResume()
{
    if (!updateFromEditsWrite()) {
        qCritical().noquote() << tr("You are trying to start FW update with incorrect parameters!");
        return;
    }
    m_listenForAcks(true);
    m_sendTimer->start(int(m_sendInterval));
    m_setTransmitTarget(&DravinFWManager::slotSendDirectPause, tr("Pause"));
}

void DravinFWManager::slotSendDirectFinished()
{
    m_listenForAcks(true);
    m_setTransmitTarget(&DravinFWManager::slotSendDirectPressed, tr("Transmit file"));
}

void DravinFWManager::slotCancelPressed()
{
    m_sendTimer->stop();
    m_pending.clear();
    m_setStatus(tr("Canceled by user"));
    removeTempFiles();
    slotSendDirectFinished();
}

void DravinFWManager::removeTempFiles()
{
    while (!m_tempFiles.isEmpty()) {
        const QString name = m_tempFiles.takeFirst();
        if (m_deleteTempFiles && !QFile::remove(name))
            qWarning().noquote() << tr("Can't remove temp file %1").arg(name);
    }
}
