#pragma once

// The firmware transfer to one unit, without any widget. Its four actions put the unit into
// its boot loader, erase its flash, write a file in blocks and send the firmware-update
// command with the firmware's address, size and CRC-32; each action turns the settings into
// outgoing records and keeps them in a pending list.
//
// The first pending record is the one on the air: it goes out (recordToSend, a fresh copy each
// time) at once and again at every expiry of the send timer, until the unit answers with an
// 0xAA03 record from the same unit whose first field carries the expected value; then the
// next pending record goes out at once. With none left the transfer is complete.
//
// Inputs: the settings (filled by the firmware manager's dialog), the send interval, the
// actions and every received record (acknowledge). Outputs: the records to send, the status
// line (statusChanged) and finished, emitted when the transfer is complete, cancelled or
// stopped by a failure. The engine owns its send timer, its pending records and the block
// files of the current transfer.

#include "firmware/fwtransfersettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

class DravinTableRecord;
class QFile;
class QTimer;
class TreeModel;

class FwTransferEngine : public QObject
{
    Q_OBJECT
public:
    // Message ids of the transfer.
    static constexpr quint16 kEnterBootloaderId = 0xAAFF;
    static constexpr quint16 kFlashEraseId = 0xAB00;
    static constexpr quint16 kBlockWriteId = 0xAB02;
    static constexpr quint16 kAcknowledgeId = 0xAA03;
    // The block size that selects the fixed block-write message kBlockWriteId.
    static constexpr int kFixedBlockSize = 64;
    // Resend period of the boot-loader entry and the firmware update.
    static constexpr quint32 kCommandIntervalMs = 5000;
    // The largest firmware file taken: the whole file is held in memory and cut into its
    // blocks' records before the first goes out. Far more than the flash of a unit.
    static constexpr qint64 kMaxFirmwareBytes = 16 * 1024 * 1024;

    // Records are resolved against `tree`, which must outlive the engine.
    explicit FwTransferEngine(TreeModel *tree, QObject *parent = nullptr);
    ~FwTransferEngine() override;

    // CRC-32 of IEEE 802.3 (CRC-32/ISO-HDLC); 0 for empty data.
    static quint32 calcCrc32(const QByteArray &data);

    FwTransferSettings &settings() { return m_settings; }
    const FwTransferSettings &settings() const { return m_settings; }
    // The resend period of the record on the air, ms: the repeat time the operator chose; the
    // boot-loader entry, the erase and the firmware update put their own.
    quint32 sendInterval() const { return m_sendInterval; }
    void setSendInterval(quint32 ms) { m_sendInterval = ms; }

    // The four actions. Each abandons what was pending (the erase and the blocks only once
    // the file has opened) and sends its first record.
    // The boot-loader entry goes out once and is not answered: the action ends (finished)
    // as soon as it is sent.
    void sendEnterBootldr();
    void sendFlashErase();
    void sendFileDirectly();  // blocks in the chosen write command
    void sendDataDirectly();  // blocks in the fixed block-write message
    void sendFWUpdate();

    // Sends the record on the air (again) or, with none left, completes the transfer.
    void sendNext();
    // A received record: the expected acknowledgement releases the record on the air and
    // sends the next; another acknowledgement value delays the resend by a full interval.
    void acknowledge(const DravinTableRecord &rec);
    // Pause keeps the pending records and stops resending; resume resends the record on the
    // air one send interval later.
    void pause();
    void resume();
    // Drops the pending records and the block files; "Canceled by user".
    void cancel();
    // Empties the temp-file list, deleting the block files when the settings ask for it.
    void removeTempFiles();

    QString status() const { return m_status; }
    int pendingCount() const { return m_pending.size(); }
    QStringList tempFiles() const { return m_tempFiles; }
    quint32 expectedAck() const { return m_expectedAck; }
    QTimer *sendTimer() const { return m_sendTimer; }

signals:
    // A copy of the record on the air, stamped with its sending time, to be sent.
    void recordToSend(const QSharedPointer<DravinTableRecord> &rec);
    void statusChanged(const QString &text);
    void finished();

private:
    using Record = QSharedPointer<DravinTableRecord>;

    // One outgoing record to the unit: id, head length, resolved against the map and stamped;
    // null (with the warning, the action ended) when the unit has no such command.
    Record m_newRecord(quint16 msgId, quint16 length);
    // A record of a chosen command (`command`, the settings' copy): head length its DataLen;
    // the field values numbered `fields` take `values`, the first matching number winning.
    Record m_newCommandRecord(const DravinPacketRecord &command, const std::array<int, 3> &fields,
                              const std::array<QVariant, 3> &values);
    // Sets the value of field number `field` of `rec` when its description has that field;
    // a description without it keeps its field values as they are.
    static void m_setField(DravinTableRecord &rec, quint32 field, const QVariant &value);
    // Composes `rec` and appends it to the pending list; false (the action ended) when it
    // does not compose.
    bool m_appendComposed(const Record &rec);
    // The blocks' start: the whole firmware file into `data` and the pending list emptied;
    // false when there is no file path, or (the action ended, saying why) when the file
    // cannot be opened.
    bool m_readFirmwareForBlocks(QByteArray &data);
    // True when blocks from the start packet on exist among `count`; otherwise the action
    // ends, saying why (an empty file, or a start packet beyond the last block).
    bool m_haveBlocksToSend(quint32 count);
    // Opens the firmware file for reading; false (reported, also on the status line) when it
    // cannot be opened.
    bool m_openFirmware(QFile &file);
    // Reports, also on the status line, that the firmware file cannot be opened and `why`.
    void m_firmwareUnreadable(const QString &why);
    // Ends the action that failed: nothing pending, nothing sent any more, block files
    // removed, `why` on the status line, finished.
    void m_abortAction(const QString &why);
    void m_setStatus(const QString &text);

    TreeModel *m_treeModel;
    FwTransferSettings m_settings;
    QTimer *m_sendTimer;       // child of the engine
    QList<Record> m_pending;   // the first is the one on the air
    QStringList m_tempFiles;   // block files of the current transfer
    quint32 m_sendInterval = 0;
    quint32 m_expectedAck = 0;
    QString m_status;
};
