#pragma once

// The firmware manager: a modal dialog in which the operator picks a unit of the satellite map,
// its memory block, the memory-write and firmware-update commands and their fields, the
// firmware file and the transfer parameters, and starts the four actions of its transfer
// engine (FwTransferEngine): boot-loader entry, flash erase, the file in acknowledged blocks
// and the firmware update.
//
// The manager validates the entries into the engine's settings, shows the engine's status
// line, drives the Transmit button through its states (idle, running, paused), hands the
// history model's received records to the engine and puts the engine's records into the
// history, which sends them.
//
// The dialog (assembleLayout, in dravinfwmanager_dialog.cpp), the choice and validation of the
// settings and the action buttons (dravinfwmanager.cpp) and the manager's side of the transfer
// (dravinfwmanager_transfer.cpp) make up this class. The manager owns its dialog, the device
// proxy and the engine.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

class DravinDataModel;
class DravinMemoryDesc;
class DravinPacketRecord;
class DravinTableModel;
class DravinTableRecord;
class FwTransferEngine;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TreeItem;
class TreeModel;
class TreeProxyModel;

class DravinFWManager : public QObject
{
    Q_OBJECT
public:
    // Shortest resend period of the blocks; shorter repeat times are raised to it.
    static constexpr quint32 kMinRepeatMs = 100;

    // Builds and shows the dialog; the tree model and the history model must outlive the
    // manager. Received records reach slotIncomingMsgHandle from the history model.
    DravinFWManager(TreeModel *tree, DravinTableModel *historyModel, QObject *parent);
    ~DravinFWManager() override;

    // Prefix of the block-file names, set by the main window ("fwtmp/": files inside fwtmp).
    QString tempFileFolder;

    // Builds the dialog and shows it.
    void assembleLayout();
    // Validate the entries and store them in the engine's settings; false (with a critical
    // message naming the first bad entry) when one is wrong.
    bool updateFromEditsWrite();
    bool updateFromEditsFWUpdate();

    QDialog *dialog() const { return m_dialog.get(); }
    FwTransferEngine *engine() const { return m_engine; }
    QString statusText() const;
    TreeItem *selectedDevice() const;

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
    // True when a unit is chosen; otherwise says so (as a critical message and on the status
    // line) and the action sends nothing.
    bool m_unitChosen();
    QString m_noUnitText() const;
    // A failed check of the entries: `text` as a critical message, kept for m_refuse; false.
    bool m_fail(const QString &text);
    // An action refused for its entries: `aborted` as a critical message, and on the status
    // line with the failed check's text, which says why.
    void m_refuse(const QString &aborted);
    // Shows the size and CRC-32 of the file `name` in the firmware size and checksum edits;
    // false (with a critical message, the edits unchanged) when it cannot be read.
    bool m_showSizeAndCrc(const QString &name);
    // A path typed into the file edit, confirmed (Return, the focus leaving it) or taken by
    // Burn: its file's size and CRC-32 are shown as the file choice shows them. A file that
    // cannot be read leaves both edits empty, so no other file's values go out.
    void m_fileEdited();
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
    // Puts a record the engine sends into the history (counted by the History dock), which
    // sends it on the link.
    void m_recordToHistory(const QSharedPointer<DravinTableRecord> &rec);
    // The transfer's part of the Transmit button: idle, running or paused; one connection of
    // its released signal at a time.
    void m_setTransmitTarget(void (DravinFWManager::*slot)(), const QString &text);
    // Acknowledgements are listened to in every state but Paused; connects at most once.
    void m_listenForAcks(bool on);

    TreeModel *m_treeModel;
    DravinDataModel *m_dataModel;
    DravinTableModel *m_historyModel;
    QList<DravinMemoryDesc *> m_memoryBlocks;  // the device model's

    FwTransferEngine *m_engine;               // child of the manager
    std::unique_ptr<QDialog> m_dialog;
    TreeProxyModel *m_deviceProxy = nullptr;  // child of the manager

    QString m_failure;  // the text of the last failed check of the entries

    QMetaObject::Connection m_transmitConnection;
    QMetaObject::Connection m_ackConnection;
};
