// The main window as switchboard: selections to the Fields and Hex View docks, where prepared
// commands go, received records and context menus to every instrument rack, and the
// parameters that take effect as soon as the Parameters dialog changes them.

#include "app/mainwindow.h"

#include "racks/instrumentrackdock.h"

#include "model/dravinconfigdata.h"
#include "model/dravintablerecord.h"
#include "model/quotedtext.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinhexdock.h"
#include "tables/dravinhistorydock.h"
#include "tables/dravintablemodel.h"
#include "tables/dravintableview.h"
#include "tables/historyroute.h"
#include "transport/dcdtcpclient.h"

#include <QDebug>
#include <QTcpSocket>

namespace {

void clearCurrentRow(DravinHistoryDockWidget *history)
{
    if (history && history->m_pTableView)
        history->m_pTableView->setCurrentIndex(QModelIndex());
}

} // namespace

void MainWindow::slotUpdateFieldsFromPacketDef(TreeItem *pktDef)
{
    if (!pktDef)
        return;
    DravinFieldsTADockWidget *fields = fieldsDock();
    if (fields) {
        fields->slotUpdateFromTreeItem(pktDef);
        fields->update();
    }
    clearCurrentRow(m_historyDock);
}

void MainWindow::slotUpdateFieldsFromTable(QSharedPointer<DravinTableRecord> rec_ptr)
{
    DravinFieldsTADockWidget *fields = fieldsDock();
    DravinHexDockWidget *hex = hexDock();

    QObject *origin = sender();
    // Records of the history (and of the fourth read-only model) are shown read-only; those
    // of a queue or schedule can be edited and written back to the dock that presents them.
    const bool updateable = origin != m_historyModel.data() && origin != m_fourthModel.data();
    auto *model = qobject_cast<DravinTableModel *>(origin);
    QObject *presenter = model ? model->m_pParent : nullptr;

    if (fields) {
        fields->slotUpdateFromTableRecord(rec_ptr, updateable, presenter);
        fields->update();
    }
    if (hex) {
        hex->slotUpdateFromTableRecord(rec_ptr);
        hex->update();
    }
    // A row picked in the history keeps its selection; any other source clears it.
    if (!m_historyDock || origin != m_historyDock->getModel())
        clearCurrentRow(m_historyDock);
}

// Every rack, in creation order, gets the received record.
void MainWindow::slotIncomingMsgHandle(QSharedPointer<DravinTableRecord> rec)
{
    for (InstrumentRackDockWidget *rack : qAsConst(m_racks))
        rack->slotNewData(rec);
}

// Every rack adds its entries for watching or plotting the field.
void MainWindow::slotCreateGraphFromField(QMenu *menu, TreeItem *item, uint fieldNum)
{
    for (InstrumentRackDockWidget *rack : qAsConst(m_racks))
        rack->slotConnectField2GraphSubmenu(menu, item, fieldNum);
}

// Every rack adds its entry for a command button made of the records.
void MainWindow::slotCreateButtonFromQue(QMenu *menu, QList<DravinTableRecord *> queList)
{
    for (InstrumentRackDockWidget *rack : qAsConst(m_racks))
        rack->slotCreateButtonFromQueueSubmenu(menu, queList);
}

void MainWindow::slotActivatedTab(QDockWidget *dockWidget)
{
    auto *history = qobject_cast<DravinHistoryDockWidget *>(dockWidget);
    if (history && history->m_delayedRepaint)
        history->repaintVisible(true);
}

void MainWindow::setMessageServerClient(DcdTcpClient *client)
{
    m_messageServerClient = client;
}

void MainWindow::slotCmd2ServerSend(QSharedPointer<DravinTableRecord> rec)
{
    if (!rec)
        return;
    const QString name = rec->header.PacName;
    DravinTCPclient *client = m_messageServerClient ? m_messageServerClient->client() : nullptr;
    if (!client || !client->socket()
        || client->socket()->state() != QAbstractSocket::ConnectedState) {
        qWarning().noquote()
            << tr("No message server is connected; the command \"%1\" is not sent")
                   .arg(quotedText(name));
        return;
    }
    m_messageServerClient->sendDravinToServer(&rec->message, rec->recId);
    qInfo().noquote() << tr("The command \"%1\" was sent to the message server %2:%3")
                             .arg(quotedText(name), client->host())
                             .arg(client->port());
}

void MainWindow::enableQueue(bool on)
{
    DravinFieldsTADockWidget *fields = fieldsDock();
    if (!fields)
        return;
    fields->enableQueue(on);

    DravinTableModel *historyModel = m_historyModel.data();
    DravinTableModel *queueModel = m_queueModel.data();
    // Unique connections: setting the mode in force again keeps one route, so a command is
    // never inserted or counted twice.
    if (on) {
        unrouteFromHistory(fields, &DravinFieldsTADockWidget::signalCmd2QueSend, historyModel,
                           &DravinTableModel::slotSentFromTree);
        connect(fields, &DravinFieldsTADockWidget::signalCmd2QueSend, queueModel,
                &DravinTableModel::slotUpdateFromCmdEditor, Qt::UniqueConnection);
        connect(fields, &DravinFieldsTADockWidget::signalAck2QueAdd, queueModel,
                &DravinTableModel::slotUpdateFromCmdEditor, Qt::UniqueConnection);
    } else {
        disconnect(fields, &DravinFieldsTADockWidget::signalCmd2QueSend, queueModel,
                   &DravinTableModel::slotUpdateFromCmdEditor);
        disconnect(fields, &DravinFieldsTADockWidget::signalAck2QueAdd, queueModel,
                   &DravinTableModel::slotUpdateFromCmdEditor);
        routeToHistory(fields, &DravinFieldsTADockWidget::signalCmd2QueSend, historyModel,
                       &DravinTableModel::slotSentFromTree);
    }
}

void MainWindow::slotParmChanged(QString name, QString value)
{
    // Names as the configuration hands them on, compared exactly.
    if (name == QLatin1String("serverAddress")) {
        const QString port =
            m_config ? m_config->getParameter(QStringLiteral("serverPort")) : QString();
        changeWindowTitle(value, ushort(port.toInt(nullptr, 10)));
    } else if (name == QLatin1String("serverPort")) {
        const QString address =
            m_config ? m_config->getParameter(QStringLiteral("serverAddress")) : QString();
        changeWindowTitle(address, ushort(value.toInt(nullptr, 10)));
    } else if (name == QLatin1String("EnableQueue")) {
        enableQueue(value.toInt(nullptr, 10) != 0);
    } else if (name == QLatin1String("HexDisplayFormat")) {
        DravinHexDockWidget *hex = hexDock();
        if (hex)
            hex->m_hexDisplayFormat = value.toInt(nullptr, 10);
    }
}
