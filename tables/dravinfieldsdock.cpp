/*
 * Shows one packet with its addresses and editable fields, and turns what was typed into a record
 * for the queue, the schedule or the server. Both update slots remember the packet, clear the old
 * content and build a new PacketEditLayout, whose record the later steps work on. The prepare
 * slots then read the header fields, read the packet fields, compose the message and emit it, in
 * that order. With no field layout or record present they do nothing. Received acknowledgements
 * can replace the shown packet through the same display path.
 */
#include "tables/dravinfieldsdock.h"

#include "app/frame/scrollareaguard.h"

#include "model/quotedtext.h"
#include "tables/packeteditlayout.h"
#include "model/treeitem.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Highlight of a header field whose text was refused.
const char kRefusedFieldStyle[] = "QLineEdit { background-color: #ffc8c8; }";

} // namespace

// Compares the heads and the payload bytes. The data pointers inside the messages are left out, so
// equal contents in different buffers count as equal.
bool is_equal(tag_dravin_message a, QByteArray aData, tag_dravin_message b, QByteArray bData)
{
    return a.source == b.source && a.destination == b.destination && a.length == b.length
        && a.msgId == b.msgId && aData.size() == bData.size() && aData == bData;
}

// Renders a title and a text into a transparent pixmap, in red for an alert. Both strings are
// inserted as HTML, so markup in them takes effect.
QPixmap string2pix(QString title, QString text, bool alert)
{
    // Passing both strings to one arg call fills the places in a single pass: a "%2" inside the
    // title stays as text.
    QString html = QStringLiteral("<h4>%1</h4><i>%2</i>").arg(title, text);
    if (alert)
        html = QStringLiteral("<font color='red'>") + html + QStringLiteral("</font><br>");
    else
        html = QStringLiteral("<font color=\"Black\">") + html + QStringLiteral("</font><br>");

    QTextDocument document;
    document.setHtml(html);
    const QSizeF size = document.size();
    QPixmap pixmap(int(size.width()), int(size.height()));
    // A new pixmap has undefined contents, so it must be filled before the text is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    document.drawContents(&painter, QRectF(pixmap.rect()));
    return pixmap;
}

DravinFieldsTADockWidget::DravinFieldsTADockWidget(const QString &name, QWidget *parent,
                                                   Qt::WindowFlags flags)
    : TADockWidget(name, parent, flags)
{
    actionShow->setIcon(QIcon(QPixmap(QStringLiteral("resources/icons/info_12x24.png"))));

    m_contentBox = new QGroupBox(tr("DraVIN packet contents"));
    auto *contentLayout = new QHBoxLayout(m_contentBox);

    m_headerBox = new QGroupBox(m_contentBox);
    m_headerBox->setMaximumWidth(190);
    m_descriptionLabel = new QLabel;
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setMaximumWidth(180);
    m_sourceLabel = new QLabel;
    m_sourceField = new QLineEdit;
    m_sourceField->setObjectName(QStringLiteral("sourceAddress"));
    m_sourceField->setFixedSize(60, 25);
    m_destinationLabel = new QLabel;
    m_destinationField = new QLineEdit;
    m_destinationField->setObjectName(QStringLiteral("destinationAddress"));
    m_destinationField->setFixedSize(60, 25);
    // The packet id travels in a field of its own that is never shown.
    m_idLabel = new QLabel(m_headerBox);
    m_idLabel->hide();
    // The field belongs to the header box but to no layout. m_headerIntoRecord reads the id back
    // from it, so both header updates have to fill it.
    m_idField = new QLineEdit(m_headerBox);
    m_idField->setObjectName(QStringLiteral("messageId"));
    m_idField->setFixedSize(80, 25);
    m_idField->hide();

    auto *headerLayout = new QVBoxLayout(m_headerBox);
    headerLayout->addWidget(m_descriptionLabel);
    // The stretch takes the spare height, which keeps the description at the top and the addresses
    // at the bottom.
    headerLayout->addStretch();
    auto *addressLayout = new QVBoxLayout;
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
    addressLayout->addWidget(m_sourceLabel, 0, topLeft);
    addressLayout->addWidget(m_sourceField, 0, topLeft);
    addressLayout->addWidget(m_destinationLabel, 0, topLeft);
    addressLayout->addWidget(m_destinationField, 0, topLeft);
    headerLayout->addLayout(addressLayout);
    // The box keeps the height its rows need: squeezed below it by a short dock, the layout
    // would shrink the rows' cells and the address fields would cover the labels.
    headerLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_headerArea = new QScrollArea(m_contentBox);
    m_headerArea->setWidgetResizable(true);
    m_headerArea->setFrameShape(QFrame::NoFrame);
    m_headerArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_headerArea->setWidget(m_headerBox);
    new ScrollAreaGuard(m_headerArea);
    // Leaves room for the vertical scroll bar beside the box: with a bar 16 pixels wide, 190
    // becomes 206. The horizontal bar is off, so a narrower area would cut the box.
    m_headerArea->setMaximumWidth(m_headerBox->maximumWidth()
                                  + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Out of the content box's layout until a packet is shown.
    m_headerArea->hide();

    m_fieldsBox = new QGroupBox(tr("Fields"));
    m_fieldsBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fieldsBox, &QWidget::customContextMenuRequested, this,
            &DravinFieldsTADockWidget::slotHandleContextMenu);
    m_fieldArea = new QScrollArea(m_contentBox);
    m_fieldArea->setWidgetResizable(true);
    m_fieldArea->setFrameShape(QFrame::NoFrame);
    m_fieldArea->setWidget(m_fieldsBox);
    new ScrollAreaGuard(m_fieldArea);
    contentLayout->addWidget(m_fieldArea);

    setWidget(m_contentBox);
}

DravinFieldsTADockWidget::~DravinFieldsTADockWidget() = default;

void DravinFieldsTADockWidget::enableQueue(bool on)
{
    m_queueEnabled = on;
}

bool DravinFieldsTADockWidget::isQueueEnabled() const
{
    return m_queueEnabled;
}

// Empties the dock before new content is built. The header area is only hidden and is used again
// for the next packet; the field area is destroyed. The pointers into it are set to null, because
// the prepare slots take a null field layout to mean that nothing is shown.
void DravinFieldsTADockWidget::m_clearContent()
{
    QLayout *layout = m_contentBox->layout();
    // Deleting a layout item takes the widget out of the layout but does not delete the widget.
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
    m_headerArea->hide();
    // The fields box and with it the field layout go with the area.
    delete m_fieldArea.data();
    m_fieldArea = nullptr;
    m_fieldsBox = nullptr;
    m_fieldLayout = nullptr;
    update();
}

// Needs a new m_fieldLayout, already filled by the caller, and an earlier m_clearContent, since
// the old area's pointer is overwritten here. The new area is not yet in the content layout;
// m_showContent puts it there.
void DravinFieldsTADockWidget::m_installFieldLayout()
{
    connect(m_fieldLayout, &PacketEditLayout::signalAddField2Graph, this,
            &DravinFieldsTADockWidget::slotAdd2Graph);
    m_fieldsBox = new QGroupBox(tr("Fields"));
    m_fieldsBox->setObjectName(QStringLiteral("fieldsBox"));
    m_fieldArea = new QScrollArea(m_contentBox);
    m_fieldArea->setWidgetResizable(true);
    m_fieldArea->setFrameShape(QFrame::NoFrame);
    m_fieldArea->setWidget(m_fieldsBox);
    new ScrollAreaGuard(m_fieldArea);
    m_fieldsBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fieldsBox, &QWidget::customContextMenuRequested, this,
            &DravinFieldsTADockWidget::slotHandleContextMenu);
    // From here on the box owns the layout and its widgets, so deleting the area frees them all.
    m_fieldsBox->setLayout(m_fieldLayout);
}

// The height is taken at 180 - 20 = 160 pixels. An empty text resets the minimum to 0, so that a
// long description shown before does not keep its room.
void DravinFieldsTADockWidget::m_setDescription(const QString &text)
{
    m_descriptionLabel->setText(text);
    // A wrapped description keeps every line: the box's minimum height counts them (taken at a
    // width a little under the label's widest, so a narrower box still has room).
    m_descriptionLabel->setMinimumHeight(
        text.isEmpty() ? 0 : m_descriptionLabel->heightForWidth(m_descriptionLabel->maximumWidth() - 20));
}

// Expects the content layout to be empty, as m_clearContent leaves it; the order of adding puts
// the header left of the fields.
void DravinFieldsTADockWidget::m_showContent()
{
    QLayout *layout = m_contentBox->layout();
    layout->addWidget(m_headerArea);
    m_headerArea->show();
    if (m_fieldArea) {
        layout->addWidget(m_fieldArea);
        m_fieldArea->show();
    }
    if (widget() != m_contentBox)
        setWidget(m_contentBox);
}

void DravinFieldsTADockWidget::slotUpdateFromTreeItem(TreeItem *item)
{
    // A branch of the tree has no packet; picking one leaves the present content in place.
    if (!item || !item->packet)
        return;
    m_shownItem = item;
    m_clearContent();

    m_fieldLayout = new PacketEditLayout(-1, -1, -1, nullptr);
    m_fieldLayout->fromDravinTreeItem(item);
    m_installFieldLayout();

    updateHeaderFromTreeItem();
    m_showContent();
}

void DravinFieldsTADockWidget::slotUpdateFromTableRecord(QSharedPointer<DravinTableRecord> rec_ptr,
                                                         bool is_updateable, QObject *pSender)
{
    // Remembered for slotUpdateCmdInQue, which names this object when it reports the edited
    // record.
    m_recordSender = pSender;
    // Works once: slotPrepareCmd2Server clears the flag, and the next call here sets it again and
    // shows nothing.
    if (!m_updateAllowed) {
        // The selection that follows a command sent to the server is not shown.
        m_updateAllowed = true;
        return;
    }
    if (!rec_ptr)
        return;

    TreeItem *newItem = rec_ptr->treeItem;
    // The same message for the same packet and device is not built again, so text being typed in
    // the fields is not lost.
    if (m_shownRecord && m_shownItem && newItem && newItem->packet && m_shownItem->packet
        && is_equal(m_shownRecord->message, m_shownRecord->dataBytes, rec_ptr->message,
                    rec_ptr->dataBytes)
        && newItem->packet->PacId == m_shownItem->packet->PacId
        && newItem->mapTag.DevAddress == m_shownItem->mapTag.DevAddress)
        return;

    // Both members must be set before the header update, which reads them.
    m_shownItem = newItem;
    m_shownRecord = rec_ptr;
    m_clearContent();
    updateHeaderFromTableRecord();

    // Without a tree item there is no description of the fields. The dock stays empty, since
    // m_clearContent has hidden the header area, and the prepare slots find no layout.
    if (!newItem)
        return;
    m_fieldLayout = new PacketEditLayout(-1, -1, -1, nullptr);
    m_fieldLayout->fromDravinTableRecord(*rec_ptr, is_updateable);
    m_installFieldLayout();
    m_showContent();
}

namespace {

// 31 becomes "0X1F": toUpper raises the prefix as well as the digits. Parsing in base 0 accepts
// either case, so the text can be read back.
QString addressText(quint32 value)
{
    return DravinFieldsTADockWidget::tr("0x%1").arg(value, 0, 16).toUpper();
}

// An empty style sheet gives the field back its inherited look.
void unmark(QLineEdit *field)
{
    field->setStyleSheet(QString());
}

} // namespace

void DravinFieldsTADockWidget::updateHeaderFromTreeItem()
{
    if (!m_shownItem)
        return;
    const DravinPacketRecord *packet = m_shownItem->packet.data();
    m_contentBox->setTitle(m_shownItem->data(0).toString());
    m_destinationLabel->setText(tr("Device address"));
    m_sourceLabel->setText(tr("Base station address"));
    m_idLabel->setText(tr("Message ID"));
    m_setDescription(packet ? packet->PacDesc : QString());

    const quint32 base = m_shownItem->mapTag.CenterAddr;
    const quint32 device = m_shownItem->mapTag.DevAddress;
    // Telemetry runs from the device to the base station, a command the other way. With base 1 and
    // device 5 a command shows source 0X1 and destination 0X5, telemetry the reverse.
    const bool telemetry = packet && packet->PacType == DravinPacketRecord::DATAIN;
    m_destinationField->setText(addressText(telemetry ? base : device));
    m_sourceField->setText(addressText(telemetry ? device : base));
    m_idField->setText(addressText(packet ? packet->PacId : 0));
    // The new addresses replace any refused text, so its highlight has to go too.
    unmark(m_sourceField);
    unmark(m_destinationField);
}

// Takes the addresses and the id from the record itself, not from the tree item, so the header
// shows what this message carries. The item supplies the title and the description.
void DravinFieldsTADockWidget::updateHeaderFromTableRecord()
{
    const DravinPacketRecord *packet = m_shownItem ? m_shownItem->packet.data() : nullptr;
    m_contentBox->setTitle(m_shownItem ? m_shownItem->data(0).toString() : QString());
    m_setDescription(packet ? packet->PacDesc : QString());
    m_destinationLabel->setText(tr("Destination address"));
    m_sourceLabel->setText(tr("Source address"));
    m_idLabel->setText(tr("Message ID"));
    if (m_shownRecord) {
        m_destinationField->setText(addressText(m_shownRecord->receiver));
        m_sourceField->setText(addressText(m_shownRecord->sender));
        m_idField->setText(addressText(m_shownRecord->header.PacId));
    }
    unmark(m_sourceField);
    unmark(m_destinationField);
}

// Moves the header fields into the record, or returns false and leaves the record untouched if
// either address is refused.
bool DravinFieldsTADockWidget::m_headerIntoRecord(DravinTableRecord *rec)
{
    // An address goes out as 16 bits: a text that is no number, or a larger one, would send
    // the message to address 0 or to a truncated address.
    auto readAddress = [](QLineEdit *field, const QLabel *label, quint32 *out) {
        const QString text = field->text();
        bool ok = false;
        // Base 0 goes by the prefix: "0x1F" is read as 31, "010" as 8. 65535 is the largest value
        // accepted; 65536 and "abc" are refused.
        const uint value = text.trimmed().toUInt(&ok, 0);
        if (!ok || value > 0xFFFF) {
            field->setStyleSheet(QLatin1String(kRefusedFieldStyle));
            field->selectAll();
            qCritical().noquote()
                << tr("%1 \"%2\" is not an address from 0 to 0xFFFF; the message is not prepared")
                       .arg(label->text(), quotedText(text));
            return false;
        }
        unmark(field);
        *out = value;
        return true;
    };
    quint32 source = 0;
    quint32 destination = 0;
    // Both fields are read before either result is tested, so two bad addresses are marked in one
    // go.
    const bool sourceOk = readAddress(m_sourceField, m_sourceLabel, &source);
    const bool destinationOk = readAddress(m_destinationField, m_destinationLabel, &destination);
    if (!sourceOk || !destinationOk)
        return false;

    rec->sender = source;
    // Each address is kept twice, in the record and in the message that goes out; the two have to
    // agree. The range check above makes the cast lossless.
    rec->message.source = quint16(source);
    rec->receiver = destination;
    rec->message.destination = quint16(destination);
    rec->header.PacId = m_idField->text().trimmed().toUInt(nullptr, 0);
    return true;
}

// Returns the layout's own record, not a copy, so later edits in the dock can reach whoever holds
// the pointer. An empty pointer means that nothing may be sent: no content, no command, a refused
// address or field, or a message that could not be composed.
QSharedPointer<DravinTableRecord> DravinFieldsTADockWidget::m_prepareCmd2Send()
{
    if (!m_fieldLayout || !m_fieldLayout->record)
        return {};
    QSharedPointer<DravinTableRecord> rec = m_fieldLayout->record;
    if (rec->header.PacType != DravinPacketRecord::COMMAND)
        return {};
    if (!m_headerIntoRecord(rec.data()))
        return {};
    rec->status = DravinTableRecord::WAITSEND;
    // The fields must be read before the message is composed from them. Any result other than 0
    // counts as a refusal.
    if (m_fieldLayout->updatePacketFields() != 0 || !rec->composeDravinMessage())
        return {};
    rec->resetTimeShifts();
    // A new message going out, whatever row it was picked from: a command received (the link
    // echoes every command it sends) goes out as the header shows it, made now, without the
    // stamp the server gave the received one.
    rec->direction = DravinTableRecord::DIR_OUT;
    rec->created = QDateTime::currentDateTimeUtc();
    rec->stamp = 0;
    return rec;
}

// Telemetry cannot be sent, so it is passed on to be queued as an expected acknowledgement. A
// command that cannot be prepared emits nothing.
void DravinFieldsTADockWidget::slotPrepareCmd2Que()
{
    if (!m_fieldLayout)
        return;
    const QSharedPointer<DravinTableRecord> rec = m_fieldLayout->record;
    if (rec && rec->packet && rec->packet->PacType == DravinPacketRecord::DATAIN) {
        slotPrepareCmd2QueACK();
        return;
    }
    const QSharedPointer<DravinTableRecord> cmd = m_prepareCmd2Send();
    if (cmd)
        emit signalCmd2QueSend(cmd);
}

void DravinFieldsTADockWidget::slotPrepareCmd2QueACK()
{
    if (!m_fieldLayout || !m_fieldLayout->record)
        return;
    const QSharedPointer<DravinTableRecord> rec = m_fieldLayout->record;
    if (!m_headerIntoRecord(rec.data()))
        return;
    // Nothing is to be sent for this entry, so it is marked as created and incoming rather than as
    // waiting to be sent.
    rec->status = DravinTableRecord::CREATED;
    rec->direction = DravinTableRecord::DIR_IN;
    // An expected acknowledgement is matched by its head; its field values need not be valid.
    m_fieldLayout->updatePacketFields();
    rec->composeDravinMessage();
    emit signalAck2QueAdd(rec);
}

void DravinFieldsTADockWidget::slotPrepareCmd2Schedule()
{
    if (!m_fieldLayout || !m_fieldLayout->record
        || m_fieldLayout->record->header.PacType != DravinPacketRecord::COMMAND)
        return;
    const QSharedPointer<DravinTableRecord> cmd = m_prepareCmd2Send();
    if (cmd)
        emit signalCmd2ScheduleSend(cmd);
}

void DravinFieldsTADockWidget::slotPrepareCmd2Server()
{
    const QSharedPointer<DravinTableRecord> cmd = m_prepareCmd2Send();
    if (!cmd)
        return;
    // The server path gets a copy of its own, so further editing in the dock does not change the
    // record handed over.
    QSharedPointer<DravinTableRecord> copy(new DravinTableRecord(*cmd));
    // Must come before the signal: a directly connected receiver can change the selection while
    // emit is still running.
    m_updateAllowed = false;
    emit signalCmd2ServerSend(copy);
}

// Writes the edited values back into the record shown from a table, not into a new one. It applies
// only to a command whose layout was built as updateable.
void DravinFieldsTADockWidget::slotUpdateCmdInQue()
{
    if (!m_fieldLayout || !m_fieldLayout->updateable || !m_fieldLayout->record
        || m_fieldLayout->record->header.PacType != DravinPacketRecord::COMMAND || !m_shownRecord)
        return;
    if (!m_headerIntoRecord(m_shownRecord.data()))
        return;
    m_shownRecord->status = DravinTableRecord::WAITSEND;
    if (m_fieldLayout->updatePacketFields() != 0)
        return;
    // The header went straight into the shown record, but the field values were read into the
    // layout's record and have to be copied before the message is composed.
    m_shownRecord->copyFieldValues(*m_fieldLayout->record);
    m_shownRecord->composeDravinMessage();
    emit signalCmdInQueUpdate(m_shownRecord, m_recordSender.data());
}

void DravinFieldsTADockWidget::slotAdd2Graph(QMenu *menu, TreeItem *item, uint recId)
{
    emit signalAdd2Graph(menu, item, recId);
}

void DravinFieldsTADockWidget::slotHandleContextMenu(QPoint pos)
{
    // Opening the menu prepares the command just as sending does, so a bad address is marked here
    // too. Telemetry, refused fields and packets without a name get no menu.
    const QSharedPointer<DravinTableRecord> cmd = m_prepareCmd2Send();
    if (!cmd || cmd->header.PacName.isEmpty())
        return;
    const QPoint global = m_fieldsBox ? m_fieldsBox->mapToGlobal(pos) : pos;
    QMenu menu;
    QMenu *rackMenu = menu.addMenu(tr("Add to rack"));
    // The list holds bare pointers; cmd keeps the record alive until the menu has closed. The
    // signal comes before exec so that a receiver can fill the submenu first.
    emit signalAddCommand2Button(rackMenu, QList<DravinTableRecord *>() << cmd.data());
    menu.exec(global);
}

// Shows a received telemetry message in place of the shown packet if it looks like the answer to
// it. The message must come from the shown packet's device, and tracking must be on.
void DravinFieldsTADockWidget::slotAnalyzeReceivedACK(QSharedPointer<DravinTableRecord> msg_ptr)
{
    if (!m_shownItem || !m_ackTracking || !msg_ptr || !m_shownItem->packet)
        return;
    if (!msg_ptr->packet || msg_ptr->packet->PacType != DravinPacketRecord::DATAIN
        || msg_ptr->sender != m_shownItem->mapTag.DevAddress)
        return;
    const quint32 shownId = m_shownItem->packet->PacId;
    const quint32 receivedId = msg_ptr->header.PacId;
    // The ids of a command and its answer may differ by one either way: with 0x101 shown, 0x100
    // and 0x102 match, and 0x101 itself does not.
    bool matches = shownId == receivedId + 1 || shownId + 1 == receivedId;
    if (!matches) {
        // The other form of answer has a single field, stored under key 0, whose value is the id
        // of the shown packet.
        matches = msg_ptr->fieldValues.size() == 1 && msg_ptr->fieldValues.contains(0)
            && msg_ptr->fieldValues.value(0).toUInt() == shownId;
    }
    if (matches)
        slotUpdateFromTableRecord(msg_ptr, false, sender());
}

// Accepting the event stops it here, so turning the wheel over the dock does not scroll a widget
// around it.
void DravinFieldsTADockWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void DravinFieldsTADockWidget::keyPressEvent(QKeyEvent *event)
{
    if (!m_fieldLayout || !m_fieldLayout->record)
        return;
    const QSharedPointer<DravinTableRecord> rec = m_fieldLayout->record;
    // A record without a packet description counts as no command and takes the acknowledgement
    // path below.
    const bool command = rec->packet && rec->packet->PacType == DravinPacketRecord::COMMAND;

    // This is the platform's key for extending a selection by one character, usually Shift+Right.
    // It is used up even when the packet is no command.
    if (event->matches(QKeySequence::SelectNextChar)) {
        if (command)
            slotPrepareCmd2Schedule();
        return;
    }
    if (event->key() == Qt::Key_G && event->modifiers() == Qt::ControlModifier) {
        // Needs no check of the type here: m_prepareCmd2Send turns away what is not a command.
        slotPrepareCmd2Server();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (command)
            slotPrepareCmd2Que();
        else
            slotPrepareCmd2QueACK();
    }
}
