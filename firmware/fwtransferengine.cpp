// The firmware transfer: the records of the four actions, sending the record on the air and
// resending it until the unit acknowledges it, pause, resume and cancel, and the block files of
// a transfer.
//
// Its texts are the firmware manager's, on its status line and in its translation, so they
// keep the manager's translation context.

#include "firmware/fwtransferengine.h"

#include "model/dravintablerecord.h"
#include "model/filewrite.h"
#include "model/quotedtext.h"
#include "model/reasonsentence.h"
#include "model/regularfile.h"
#include "model/treeitem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <zlib.h>

// The timer is the engine's child and drives the resends: each timeout runs sendNext, which sends
// the first pending record again or, with none left, completes the transfer.
FwTransferEngine::FwTransferEngine(TreeModel *tree, QObject *parent)
    : QObject(parent), m_treeModel(tree), m_sendTimer(new QTimer(this))
{
    connect(m_sendTimer, &QTimer::timeout, this, &FwTransferEngine::sendNext);
}

FwTransferEngine::~FwTransferEngine() = default;

// zlib takes the length as an unsigned int, so the data goes in pieces of at most 1 GiB, each
// continuing the previous value. Empty data gives 0; the nine characters 123456789 give
// 0xCBF43926.
quint32 FwTransferEngine::calcCrc32(const QByteArray &data)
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

void FwTransferEngine::m_setStatus(const QString &text)
{
    m_status = text;
    emit statusChanged(text);
}

// ---- Building records ------------------------------------------------------------------------

FwTransferEngine::Record FwTransferEngine::m_newRecord(quint16 msgId, quint16 length)
{
    const TreeItem *device = m_settings.device;
    Record rec(new DravinTableRecord);
    rec->direction = DravinTableRecord::DIR_OUT;
    rec->message.msgId = msgId;
    rec->message.source = quint16(device ? device->mapTag.CenterAddr : 0);
    rec->message.destination = quint16(device ? device->mapTag.DevAddress : 0);
    rec->message.length = length;
    rec->fillFromDravinMsg(m_treeModel, false);
    if (!rec->packet) {
        const QString text =
            QCoreApplication::translate("DravinFWManager", "Command %1 for device %2 doesn't exist")
                .arg(msgId)
                .arg(device ? quotedText(device->mapTag.DevName) : QString());
        qWarning().noquote() << text;
        // The whole action ends here, so a caller that gets a null record only has to return.
        m_abortAction(text);
        return Record();
    }
    rec->created = QDateTime::currentDateTimeUtc();
    return rec;
}

// Starts with length 0 and then takes the length from the command's description, for message and
// header alike. Entries of fields and values pair up by position: with fields {0, 2, -1} the first
// value goes to field 0, the second to field 2 and the third is left out. If two entries name the
// same field, the first one wins.
FwTransferEngine::Record FwTransferEngine::m_newCommandRecord(const DravinPacketRecord &command,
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

void FwTransferEngine::m_setField(DravinTableRecord &rec, quint32 field, const QVariant &value)
{
    // Only a field the command's description has: a value for another number would be
    // composed into a message the unit does not expect, or not at all.
    const auto it = rec.fieldValues.find(field);
    if (it != rec.fieldValues.end())
        it.value() = value;
}

// A failure ends the whole action and drops the records already queued. The block transfers
// compose everything before the first send, so one block that cannot be composed means that none
// goes out.
bool FwTransferEngine::m_appendComposed(const Record &rec)
{
    if (!rec->composeDravinMessage()) {
        const TreeItem *device = m_settings.device;
        const QString text =
            QCoreApplication::translate("DravinFWManager", "Can't compose message %1 for device %2")
                .arg(rec->header.PacId)
                .arg(device ? quotedText(device->mapTag.DevName) : QString());
        qCritical().noquote() << text;
        m_abortAction(text);
        return false;
    }
    rec->status = DravinTableRecord::WAITSEND;
    m_pending.append(rec);
    return true;
}

// Common end of a failed action. The status is set before finished is emitted, so whoever handles
// finished already finds the reason there.
void FwTransferEngine::m_abortAction(const QString &why)
{
    m_sendTimer->stop();
    m_pending.clear();
    removeTempFiles();
    m_setStatus(why);
    emit finished();
}

bool FwTransferEngine::m_openFirmware(QFile &file)
{
    // A regular file within the bound only: a named pipe or a device would hold the window or
    // never end.
    QString why;
    if (openRegularFile(file, m_settings.filePath, kMaxFirmwareBytes, &why)
        == RegularOpen::Opened)
        return true;
    m_firmwareUnreadable(why);
    return false;
}

// Only reports: the timer and the pending list stay as they are and finished is not emitted. The
// erase simply returns after it, while the block transfers go on to m_abortAction with the same
// text.
void FwTransferEngine::m_firmwareUnreadable(const QString &why)
{
    const QString text = QCoreApplication::translate("DravinFWManager", "Can't open file %1")
                             .arg(quotedText(m_settings.filePath))
                         + QLatin1Char('.') + reasonSentence(why);
    qCritical().noquote() << text;
    m_setStatus(text);
}

bool FwTransferEngine::m_readFirmwareForBlocks(QByteArray &data)
{
    if (m_settings.filePath.isEmpty())
        return false;
    QString why;
    if (readRegularFile(m_settings.filePath, kMaxFirmwareBytes, &data, &why)
        != RegularOpen::Opened) {
        m_firmwareUnreadable(why);
        m_abortAction(m_status);
        return false;
    }
    m_pending.clear();
    return true;
}

// The start packet counts from 0, so the last one accepted is count - 1: of 3 blocks, 2 sends just
// the last and 3 is refused.
bool FwTransferEngine::m_haveBlocksToSend(quint32 count)
{
    if (count == 0) {
        m_abortAction(QCoreApplication::translate("DravinFWManager", "File %1 is empty")
                          .arg(m_settings.filePath));
        return false;
    }
    if (m_settings.startPacket >= count) {
        m_abortAction(QCoreApplication::translate("DravinFWManager",
                                                  "Transmit since packet %1: the file has %2 "
                                                  "packets")
                          .arg(m_settings.startPacket)
                          .arg(count));
        return false;
    }
    return true;
}

// ---- The four actions --------------------------------------------------------------------

void FwTransferEngine::sendEnterBootldr()
{
    m_pending.clear();
    const Record rec = m_newRecord(kEnterBootloaderId, 0);
    if (!rec || !m_appendComposed(rec))
        return;
    m_sendInterval = kCommandIntervalMs;
    sendNext();
    // The entry goes out once: the unit restarts and does not answer it. Nothing is left to
    // send or to wait for, and the status line says so.
    m_sendTimer->stop();
    // sendNext keeps a record in the list until it is acknowledged, so it has to be taken out
    // here. The timer must be stopped as well: a timeout with an empty list would replace the
    // status below with "Transfer complete".
    m_pending.clear();
    m_setStatus(QCoreApplication::translate("DravinFWManager",
                                            "Boot mode command sent; no answer is awaited"));
    emit finished();
}

// The file is opened only for its size, which goes out as field 1 beside the base address in field
// 0. The record is sent again every erasePeriod until the unit acknowledges it; the list is then
// empty and the action completes.
void FwTransferEngine::sendFlashErase()
{
    if (m_settings.filePath.isEmpty())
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
    m_setField(*rec, 0, quint32(m_settings.baseAddress));
    m_setField(*rec, 1, size);
    if (!m_appendComposed(rec))
        return;
    m_sendInterval = m_settings.erasePeriod;
    sendNext();
}

// Writes each block to a file of its own and queues one write command per block, whose data field
// carries the file's name, not its bytes. Sending starts after the last block is queued. Unlike
// the single commands it does not set m_sendInterval, which must already hold the repeat period.
void FwTransferEngine::sendFileDirectly()
{
    QByteArray data;
    if (!m_readFirmwareForBlocks(data))
        return;
    const FwTransferSettings &s = m_settings;
    const QByteArray baseName = QFileInfo(s.filePath).fileName().toLatin1();
    const QByteArray folder = s.tempFileFolder.toLatin1();
    const quint32 size = quint32(data.size());
    const quint32 block = quint32(s.blockSize);
    // Rounds up: 5000 bytes in blocks of 2048 give 2 full blocks and a rest, so 3. The division
    // needs a block size other than 0.
    const quint32 count = size / block + (size % block ? 1 : 0);
    if (!m_haveBlocksToSend(count))
        return;

    for (quint32 i = s.startPacket; i < count; ++i) {
        const quint32 offset = block * i;
        const quint32 address = quint32(s.baseAddress) + block * i;
        // The last block is cut to what is left: block 2 of a 5000-byte file starts at 4096 and
        // has 904 bytes.
        const quint32 length = qMin(block, size - offset);
        const QString name = QString::asprintf("%s_b%u_a0x%08x_s%u_%s", folder.constData(), i,
                                               address, length, baseName.constData());

        QSaveFile blockFile(name);
        bool written = blockFile.open(QIODevice::WriteOnly);
        written = written && writeAll(blockFile, data.constData() + offset, qint64(length));
        written = written && commitSaveFile(blockFile);
        if (!written) {
            blockFile.cancelWriting();
            const QString text =
                QCoreApplication::translate("DravinFWManager", "Can't create file %1")
                    .arg(quotedText(name));
            qCritical().noquote() << text;
            m_abortAction(text);
            return;
        }
        // Listed only once the file is written, and before its record is built, so that a failure
        // in the next step still removes this file.
        m_tempFiles.append(name);

        const Record rec = m_newCommandRecord(
            *s.writeCommand, {s.writeAddrField, s.writeSizeField, s.writeDataField},
            {address, length, name});
        if (!rec || !m_appendComposed(rec))
            return;
    }
    sendNext();
}

// Puts the bytes themselves into the records, without block files. The last block is filled with
// zeros to full size: 5000 bytes in blocks of 2048 become 3 blocks with 1144 zero bytes at the
// end.
void FwTransferEngine::sendDataDirectly()
{
    QByteArray data;
    if (!m_readFirmwareForBlocks(data))
        return;
    const int block = m_settings.blockSize;
    int count = data.size() / block;
    if (data.size() % block != 0) {
        ++count;
        data.append(QByteArray(count * block - data.size(), '\0'));
    }
    if (!m_haveBlocksToSend(quint32(count)))
        return;

    for (int i = m_settings.startPacket; i < count; ++i) {
        // The description decides the length the record is composed to, as for the erase.
        const Record rec = m_newRecord(kBlockWriteId, quint16(block + 4));
        if (!rec)
            return;
        m_setField(*rec, 0, quint32(m_settings.baseAddress) + quint32(block) * quint32(i));
        m_setField(*rec, 1, data.mid(block * i, block));
        if (!m_appendComposed(rec))
            return;
    }
    sendNext();
}

// Takes address, size and checksum from the settings and reads no file. The command pointer is
// dereferenced unchecked, so a command must be chosen before the call.
void FwTransferEngine::sendFWUpdate()
{
    m_pending.clear();
    const FwTransferSettings &s = m_settings;
    const Record rec = m_newCommandRecord(*s.fwUpdateCommand,
                                          {s.fwAddrField, s.fwSizeField, s.fwCrcField},
                                          {s.fwAddress, s.fwSize, s.fwCrc});
    if (!rec || !m_appendComposed(rec))
        return;
    m_sendInterval = kCommandIntervalMs;
    sendNext();
}

// ---- Sending and acknowledgements -------------------------------------------------------------

void FwTransferEngine::sendNext()
{
    m_sendTimer->stop();
    if (m_pending.isEmpty()) {
        m_setStatus(QCoreApplication::translate("DravinFWManager", "Transfer complete"));
        removeTempFiles();
        emit finished();
        return;
    }

    const Record onAir = m_pending.first();
    const int ackField = m_settings.writeAddrField;
    // The value the acknowledgement has to repeat: for a block written to address 4096 it is 4096.
    // With no address field chosen, or a record that lacks it, 0 is expected.
    m_expectedAck = ackField >= 0 ? onAir->fieldValues.value(quint32(ackField), 0u).toUInt() : 0u;

    // Every send, each resend too, is a record of its own.
    Record copy(new DravinTableRecord(*onAir));
    copy->created = QDateTime::currentDateTimeUtc();
    emit recordToSend(copy);

    m_sendTimer->start(int(m_sendInterval));
    // The count includes the record on the air, so the last one shows 1.
    m_setStatus(QCoreApplication::translate("DravinFWManager", "Sending packets, %1 remains")
                    .arg(m_pending.size()));
}

void FwTransferEngine::acknowledge(const DravinTableRecord &rec)
{
    if (m_pending.isEmpty() || rec.message.msgId != kAcknowledgeId)
        return;
    // Only the unit the record on the air went to can acknowledge it.
    if (rec.message.source != m_pending.first()->message.destination)
        return;
    // A match is the one way to the next record, which then goes out at once without waiting for
    // the timer.
    if (!rec.fieldValues.isEmpty() && rec.fieldValues.first().toUInt() == m_expectedAck) {
        m_pending.removeFirst();
        sendNext();
        return;
    }
    // An answer from the right unit with another value, such as a late one for an earlier block,
    // does not advance the transfer. The resend is put off by a full interval.
    m_sendTimer->start(int(m_sendInterval));
}

// ---- Pause, resume, cancel ----------------------------------------------------------------

void FwTransferEngine::pause()
{
    // The pending list stays for resume. An acknowledgement could still restart the timer, which
    // is why the manager stops listening before it calls this.
    m_sendTimer->stop();
}

// Sends nothing itself: the first pending record goes out again after one full interval, unless
// its acknowledgement comes earlier.
void FwTransferEngine::resume()
{
    m_sendTimer->start(int(m_sendInterval));
}

void FwTransferEngine::cancel()
{
    m_sendTimer->stop();
    m_pending.clear();
    m_setStatus(QCoreApplication::translate("DravinFWManager", "Canceled by user"));
    removeTempFiles();
    emit finished();
}

// Takes every name off the list, whether or not its file is deleted: with deleteTempFiles off the
// files stay on disk and the engine forgets them. A failed removal is logged and the remaining
// files are still tried.
void FwTransferEngine::removeTempFiles()
{
    while (!m_tempFiles.isEmpty()) {
        const QString name = m_tempFiles.takeFirst();
        if (m_settings.deleteTempFiles && !QFile::remove(name))
            qWarning().noquote()
                << QCoreApplication::translate("DravinFWManager", "Can't remove temp file %1")
                       .arg(quotedText(name));
    }
}
