#pragma once

// The editor in which the operator composes a command: one packet at a time, either a packet
// description picked in the command tree (a fresh record) or a record selected in a table (a
// copy of it). A header shows the description and the source and destination addresses; the
// field area holds one editor per field. From the edited packet the dock prepares a record and
// hands it on: Return or Enter to the queue path (an expected acknowledgement for a telemetry
// packet), Shift+Right to the command schedule, Ctrl+G to the message server. A command so
// prepared is always a new outgoing message, made when it is prepared, even when its row was
// a received one.

#include "app/frame/TADockWidget.h"
#include "model/dravintablerecord.h"

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class PacketEditLayout;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QWheelEvent;
class TreeItem;

// True when both heads have the same source, destination, data length and message id and the
// two data arrays hold the same bytes.
bool is_equal(tag_dravin_message a, QByteArray aData, tag_dravin_message b, QByteArray bData);

// A transparent picture of the rich text "<h4>title</h4><i>text</i>", red when `alert` is set,
// black otherwise.
QPixmap string2pix(QString title, QString text, bool alert);

class DravinFieldsTADockWidget : public TADockWidget
{
    Q_OBJECT
public:
    DravinFieldsTADockWidget(const QString &name, QWidget *parent = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~DravinFieldsTADockWidget() override;

    // Whether commands go to the queue; only stored here (the routing is the application's).
    void enableQueue(bool on);
    bool isQueueEnabled() const;

signals:
    void signalCmd2QueSend(const QSharedPointer<DravinTableRecord> &cmd_ptr);
    void signalAck2QueAdd(const QSharedPointer<DravinTableRecord> &cmd_ptr);
    void signalCmd2ScheduleSend(const QSharedPointer<DravinTableRecord> &rec_ptr);
    void signalCmdInQueUpdate(const QSharedPointer<DravinTableRecord> &rec_ptr, QObject *pSender);
    void signalCmd2ServerSend(const QSharedPointer<DravinTableRecord> &rec_ptr);
    void signalAdd2Graph(QMenu *menu, TreeItem *item, uint recId);
    void signalAddCommand2Button(QMenu *menu, QList<DravinTableRecord *> queList);

public slots:
    // Shows a packet description for composing a new command.
    void slotUpdateFromTreeItem(TreeItem *item);
    // Shows a copy of a table's record; `is_updateable` lets slotUpdateCmdInQue write the
    // edits back into it, addressed to `pSender`.
    void slotUpdateFromTableRecord(QSharedPointer<DravinTableRecord> rec_ptr,
                                   bool is_updateable = true, QObject *pSender = nullptr);
    void slotPrepareCmd2Que();
    void slotPrepareCmd2QueACK();
    void slotPrepareCmd2Schedule();
    void slotPrepareCmd2Server();
    void slotUpdateCmdInQue();
    void slotAdd2Graph(QMenu *menu, TreeItem *item, uint recId);
    void slotHandleContextMenu(QPoint pos);
    void slotAnalyzeReceivedACK(QSharedPointer<DravinTableRecord> msg_ptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateHeaderFromTreeItem();
    void updateHeaderFromTableRecord();
    QSharedPointer<DravinTableRecord> m_prepareCmd2Send();

    // Takes every widget out of the content box's layout and drops the field area with the
    // fields box and the field layout.
    void m_clearContent();
    // Connects the new field layout and sets it on a new fields box inside a new field area.
    void m_installFieldLayout();
    // Puts the header box and the field area back into the content box.
    void m_showContent();
    void m_setDescription(const QString &text);
    // Writes the header's addresses and packet id into `rec`. A typed address that is not a
    // number of at most 16 bits writes nothing: the field is marked, the refusal is logged and
    // the answer is false.
    bool m_headerIntoRecord(DravinTableRecord *rec);

    PacketEditLayout *m_fieldLayout = nullptr;
    TreeItem *m_shownItem = nullptr;
    QSharedPointer<DravinTableRecord> m_shownRecord;

    QGroupBox *m_contentBox;
    QGroupBox *m_headerBox;
    // The header box scrolls when the dock is shorter than its rows (a squeezed dock would
    // otherwise lay the address fields over their labels).
    QScrollArea *m_headerArea;
    QPointer<QScrollArea> m_fieldArea;
    QGroupBox *m_fieldsBox = nullptr;
    QLabel *m_descriptionLabel;
    QLabel *m_sourceLabel;
    QLineEdit *m_sourceField;
    QLabel *m_destinationLabel;
    QLineEdit *m_destinationField;
    QLabel *m_idLabel;
    QLineEdit *m_idField;

    QPointer<QObject> m_recordSender;  // the table dock the shown record came from
    bool m_updateAllowed = true;
    bool m_ackTracking = false;
    bool m_queueEnabled = false;
};
