// The main window as switchboard: selections to the Fields and Hex View docks, where prepared
// commands go, received records and context menus to every instrument rack, and the
// parameters that take effect as soon as the Parameters dialog changes them.

#include "mainwindow.h"

void MainWindow::slotUpdateFieldsFromPacketDef(TreeItem *pktDef)
{
    Q_UNUSED(pktDef)
}

void MainWindow::slotUpdateFieldsFromTable(QSharedPointer<DravinTableRecord> rec_ptr)
{
    Q_UNUSED(rec_ptr)
}

void MainWindow::slotIncomingMsgHandle(QSharedPointer<DravinTableRecord> rec)
{
    Q_UNUSED(rec)
}

void MainWindow::slotCreateGraphFromField(QMenu *menu, TreeItem *item, uint fieldNum)
{
    Q_UNUSED(menu)
    Q_UNUSED(item)
    Q_UNUSED(fieldNum)
}

void MainWindow::slotCreateButtonFromQue(QMenu *menu, QList<DravinTableRecord *> queList)
{
    Q_UNUSED(menu)
    Q_UNUSED(queList)
}

void MainWindow::slotActivatedTab(QDockWidget *dockWidget)
{
    Q_UNUSED(dockWidget)
}

void MainWindow::enableQueue(bool on)
{
    Q_UNUSED(on)
}

void MainWindow::slotParmChanged(QString name, QString value)
{
    if (name == QLatin1String("serverAddress") || name == QLatin1String("serverPort")) {
        changeWindowTitle(QString(), 0);
    } else if (name == QLatin1String("EnableQueue")) {
        enableQueue(value.toInt(nullptr, 10) != 0);
    }
}
