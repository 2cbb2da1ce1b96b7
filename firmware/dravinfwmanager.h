#pragma once

// The firmware manager: a modal dialog in which the operator picks a unit of the satellite map,
// its memory block, the memory-write and firmware-update commands and their fields, the
// firmware file and the transfer parameters; and the engine behind it, which puts the unit into
// its boot loader, erases its flash, writes the file in acknowledged blocks and sends the
// firmware-update command with the file's address, size and CRC-32.
//
// Every message goes out through the history model (slotInsertFromQue) as a fresh copy of the
// first pending record; the record is sent again at every expiry of the send timer until the
// unit acknowledges it with an 0xAA03 message from the same unit whose first field carries the
// expected value, then the next pending record goes out at once.
//
// The dialog (assembleLayout, in dravinfwmanager_dialog.cpp), the choice and validation of the
// settings (dravinfwmanager.cpp) and the transfer (dravinfwmanager_transfer.cpp) share this
// class. The manager owns its dialog, the device proxy, the send timer and its pending records.

#include "firmware/fwtransfersettings.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>

class DravinDataModel;
class DravinFieldRecord;
class DravinMemoryDesc;
class DravinPacketRecord;
class DravinTableModel;
class DravinTableRecord;
class QCheckBox;
class QComboBox;
class QDialog;
class QFile;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;
class TreeItem;
class TreeModel;
class TreeProxyModel;

class DravinFWManager : public QObject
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
    // Shortest resend period of the blocks; shorter repeat times are raised to it.
    static constexpr quint32 kMinRepeatMs = 100;

    // Builds and shows the dialog; the tree model and the history model must outlive the
    // manager. Received records reach slotIncomingMsgHandle from the history model.
    DravinFWManager(TreeModel *tree, DravinTableModel *historyModel, QObject *parent);
    ~DravinFWManager() override;

    // CRC-32 of IEEE 802.3 (CRC-32/ISO-HDLC); 0 for empty data.
    static quint32 calcCrc32(const QByteArray &data);

    // Prefix of the block-file names, set by the main window ("fwtmp/": files inside fwtmp).
    QString tempFileFolder;

    // Builds the dialog and shows it.
    void assembleLayout();
    // Validate the entries and store them in the transfer state; false (with a critical
    // message naming the first bad entry) when one is wrong.
    bool updateFromEditsWrite();
    bool updateFromEditsFWUpdate();

    // The four actions, run by the dialog's buttons after validation.
    void sendEnterBootldr();
    void sendFlashErase();
    void sendFileDirectly();
    void sendDataDirectly();
    void sendFWUpdate();

    // Empties the temp-file list, deleting the block files when "Delete temp files" is set.
    void removeTempFiles();

    // ---- State, for the main window and tests ----------------------------------------
    QDialog *dialog() const { return m_dialog.get(); }
    QString statusText() const;
    int pendingCount() const { return m_pending.size(); }
    QStringList tempFiles() const { return m_tempFiles; }
    quint32 sendInterval() const { return m_sendInterval; }
    quint32 erasePeriod() const { return m_settings.erasePeriod; }
    quint32 expectedAck() const { return m_expectedAck; }
    qint32 baseAddress() const { return m_settings.baseAddress; }
    qint32 blockSize() const { return m_settings.blockSize; }
    quint16 startPacket() const { return m_settings.startPacket; }
    TreeItem *selectedDevice() const { return m_settings.device; }
    QTimer *sendTimer() const { return m_sendTimer; }
    quint32 firmwareAddress() const { return m_settings.fwAddress; }
    quint32 firmwareSize() const { return m_settings.fwSize; }
    quint32 firmwareCrc() const { return m_settings.fwCrc; }

    // ---- Widgets of the dialog (owned by the dialog) ---------------------------------
    QLineEdit *m_pFileEdit = nullptr;
    QPushButton *m_pSelectButton = nullptr;
    QComboBox *m_pDeviceList = nullptr;
    QTreeView *m_pDeviceView = nullptr;
    QComboBox *m_pMemoryList = nullptr;
    QComboBox *m_pWriteCmdList = nullptr;
    QComboBox *m_pAddrFieldList = nullptr;
    QLineEdit *m_pBaseAddrEdit = nullptr;
    QComboBox *m_pSizeFieldList = nullptr;
    QComboBox *m_pDataFieldList = nullptr;
    QLineEdit *m_pBlockSizeEdit = nullptr;
    QPushButton *m_pBootButton = nullptr;
    QLineEdit *m_pEraseTimeEdit = nullptr;
    QPushButton *m_pEraseButton = nullptr;
    QLineEdit *m_pRepeatTimeEdit = nullptr;
    QPushButton *m_pTransmitButton = nullptr;
    QLineEdit *m_pStartPacketEdit = nullptr;
    QCheckBox *m_pDeleteBox = nullptr;
    QComboBox *m_pFwCmdList = nullptr;
    QComboBox *m_pFwAddrFieldList = nullptr;
    QLineEdit *m_pFwAddrEdit = nullptr;
    QComboBox *m_pFwSizeFieldList = nullptr;
    QLineEdit *m_pFwSizeEdit = nullptr;
    QComboBox *m_pFwCrcFieldList = nullptr;
    QLineEdit *m_pFwCrcEdit = nullptr;
    QPushButton *m_pBurnButton = nullptr;
    QLabel *m_pStatusLabel = nullptr;
    QPushButton *m_pAbortButton = nullptr;

public slots:
    // The selection slots read their list's current entry; the argument is not used.
    void slotMemorySelected(int index);
    void slotDeviceSelected(int index);
    void slotWriteCmdSelected(int index);
    void slotFwUpdateCmdSelected(int index);
    void slotHandleFileDialog();
    // Sends the first pending record (again) or, with none left, completes the transfer.
    void slotTimeoutSend();
    void slotCancelPressed();
    void slotFWErasePressed();
    void slotSendDirectPause();
    void slotSendDirectResume();
    void slotSendDirectFinished();
    void slotBootLdrEnter();
    void slotSendDirectPressed();
    void slotFWUpdatePressed();
    void slotIncomingMsgHandle(const QSharedPointer<DravinTableRecord> &rec_ptr);

private:
    using Record = QSharedPointer<DravinTableRecord>;

    // One outgoing record to the selected device: id, head length, resolved against the map
    // and stamped; null (with the warning) when the device has no such command.
    Record m_newRecord(quint16 msgId, quint16 length);
    // The number of the field of `command` that `list`'s current entry names; -1 when there
    // is no command, no current entry or no such field.
    static int m_fieldAt(const DravinPacketRecord *command, const QComboBox *list);
    // Selects in `list` the entry of the selected device's packet `msgId` and runs `chosen`;
    // without such a packet, shows `missing` (%1: the id, %2: the device model) in a box.
    void m_selectAccessCommand(quint32 msgId, QComboBox *list, void (DravinFWManager::*chosen)(int),
                               const QString &missing);
    // Fills a command list and its three field lists for a packet item of the selected device.
    void m_chooseCommand(QComboBox *commandList, std::unique_ptr<DravinPacketRecord> &chosen,
                         QComboBox *const fieldLists[3]);
    // A record of a chosen command (`command`, the manager's copy): head length its DataLen;
    // the field values numbered `fields` take `values`, the first matching number winning.
    Record m_newCommandRecord(const DravinPacketRecord &command, const std::array<int, 3> &fields,
                              const std::array<QVariant, 3> &values);
    // The transmit action's start: the whole firmware file into `data` and the pending list
    // emptied; false when there is no file path, or (the action ended, saying why) when the
    // file cannot be opened.
    bool m_readFirmwareForBlocks(QByteArray &data);
    // True when blocks from the start packet on exist among `count`; otherwise the transmit
    // action ends, saying why (an empty file, or a start packet beyond the last block).
    bool m_haveBlocksToSend(quint32 count);
    // Sets the value of field number `field` of `rec` when its description has that field;
    // a description without it keeps its field values as they are.
    static void m_setField(DravinTableRecord &rec, quint32 field, const QVariant &value);
    // Composes `rec` and appends it to the pending list; false when it does not compose.
    bool m_appendComposed(const Record &rec);
    // Ends the action that failed: nothing pending, nothing sent any more, block files
    // removed, `why` on the status line and the Transmit button back to idle.
    void m_abortAction(const QString &why);
    // Opens the firmware file for reading; false (reported, also on the status line) when it
    // cannot be opened.
    bool m_openFirmware(QFile &file);
    // The transfer's part of the Transmit button: idle, running or paused; one connection of
    // its released signal at a time.
    void m_setTransmitTarget(void (DravinFWManager::*slot)(), const QString &text);
    // Acknowledgements are listened to in every state but Paused; connects at most once.
    void m_listenForAcks(bool on);
    void m_setStatus(const QString &text);

    TreeModel *m_treeModel;
    DravinDataModel *m_dataModel;
    DravinTableModel *m_historyModel;
    QList<DravinMemoryDesc *> m_memoryBlocks;  // the device model's

    std::unique_ptr<QDialog> m_dialog;
    TreeProxyModel *m_deviceProxy = nullptr;  // child of the manager
    QTimer *m_sendTimer = nullptr;            // child of the manager

    QMetaObject::Connection m_transmitConnection;
    QMetaObject::Connection m_ackConnection;

    // Transfer state.
    FwTransferSettings m_settings;
    QList<Record> m_pending;   // the first is the one on the air
    QStringList m_tempFiles;   // block files of the current transfer
    quint32 m_sendInterval = 0;
    quint32 m_expectedAck = 0;
};
