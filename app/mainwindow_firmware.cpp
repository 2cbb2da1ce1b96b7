// The firmware manager of the main window: every call makes a new manager with its dialog.

#include "app/mainwindow.h"

#include "firmware/dravinfwmanager.h"
#include "model/dravinconfigdata.h"

#include <QDir>

void MainWindow::slotFWManagerDialog()
{
    auto *manager = new DravinFWManager(m_treeModel.data(), m_historyModel.data(), this);
    const QString folder =
        m_config ? m_config->getParameter(QStringLiteral("tempFileFolder")) : QString();
    manager->tempFileFolder = folder;
    if (!folder.isEmpty())
        QDir().mkdir(folder);
}
