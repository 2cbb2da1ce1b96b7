// Instrument racks in the main window: one rack per rack file at start, new racks from the
// Window menu, their removal, and the question about unsaved racks before a layout save and
// before the window closes.

#include "app/mainwindow.h"

#include "app/createdockwidgetdialog.h"
#include "app/frame/toolbar.h"
#include "racks/instrumentrackdock.h"
#include "tables/dravinhistorydock.h"

#include "model/quotedtext.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

namespace {

// Whether a dock of the window other than `except` is named `name`: docks are found by name
// (a layout places them by it), and the first of two of one name would take both places.
bool dockNameInUse(const QMainWindow *window, const QString &name,
                   const QDockWidget *except = nullptr)
{
    const QList<QDockWidget *> docks =
        window->findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(docks.cbegin(), docks.cend(), [&](const QDockWidget *dock) {
        return dock != except && dock->objectName() == name;
    });
}

// The first of "<name>.2", "<name>.3", ... that no other dock has, as docks that may exist
// several times are numbered.
QString freeDockName(const QMainWindow *window, const QString &name, const QDockWidget *except)
{
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1.%2").arg(name, QString::number(n));
        if (!dockNameInUse(window, candidate, except))
            return candidate;
    }
}

} // namespace

void MainWindow::createAllDocksFromDir()
{
    const QDir dir(m_rackPath);
    QStringList files = dir.entryList({QStringLiteral("*.tir")}, QDir::Files, QDir::NoSort);
    // By name ignoring case; names equal but for case in a fixed order (upper case first), not
    // in the order the directory happens to list them, so the same file wins a shared rack
    // name at every start.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    for (const QString &name : qAsConst(files))
        createDockFromXMLFile(dir.filePath(name));
}

void MainWindow::createDocksFromXMLFileList(QList<QString> *list)
{
    if (!list)
        return;
    for (const QString &path : qAsConst(*list))
        createDockFromXMLFile(path);
}

InstrumentRackDockWidget *MainWindow::createDockFromXMLFile(const QString &path)
{
    auto *rack = new InstrumentRackDockWidget(tr("rack"), this);
    rack->setTreeModel(m_treeModel.data());
    rack->setHistoryModel(m_historyModel.data());
    m_addRackEntries(rack);
    addDockWidget(Qt::RightDockWidgetArea, rack);
    rack->rackPath = m_rackPath;
    rack->importRackFromFile(path);
    // Two files holding one rack name: both racks are shown, the later under a free name, so
    // that each has its own tab, tool-bar button, menu entries and place in a layout.
    const QString name = rack->objectName();
    if (dockNameInUse(this, name, rack)) {
        const QString free = freeDockName(this, name, rack);
        qWarning().noquote() << tr("Rack file \"%1\" holds the rack name \"%2\", which another "
                                   "panel has already: the rack is shown as \"%3\"")
                                    .arg(quotedText(path), quotedText(name), quotedText(free));
        rack->setRackName(free);
    }
    m_registerRack(rack);
    return rack;
}

void MainWindow::createDockWidget()
{
    CreateDockWidgetDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.objectName();
    // A rack without a name would be a blank tab, tool-bar button and menu entry, and a dock
    // that no layout can name.
    if (name.trimmed().isEmpty()) {
        qWarning().noquote() << tr("A panel needs a name: no panel was made");
        return;
    }
    if (dockNameInUse(this, name)) {
        qWarning().noquote()
            << tr("A panel named \"%1\" exists already: no panel was made").arg(quotedText(name));
        return;
    }
    auto *rack = new InstrumentRackDockWidget(name, this);
    rack->setTreeModel(m_treeModel.data());
    rack->setHistoryModel(m_historyModel.data());
    m_addRackEntries(rack);
    rack->setRackName(name);

    const int location = dialog.location();
    if (location == 0) {
        if (!restoreDockWidget(rack)) {
            qWarning().noquote() << tr("Failed to restore dock widget");
            delete rack;
            return;
        }
    } else {
        addDockWidget(Qt::DockWidgetArea(location), rack);
    }
    rack->rackPath = m_rackPath;
    m_registerRack(rack);
}

void MainWindow::destroyDockWidget(QAction *action)
{
    const int index = m_destroyDockWidgetMenu->actions().indexOf(action);
    if (index < 0 || index >= m_racks.size())
        return;
    delete m_racks.takeAt(index);
    m_destroyDockWidgetMenu->removeAction(action);
    action->deleteLater();
    if (m_destroyDockWidgetMenu->actions().isEmpty())
        m_destroyDockWidgetMenu->setEnabled(false);
}

bool MainWindow::checkRacksUnsaved(const QString &text, bool offerDiscard)
{
    for (;;) {
        const QList<InstrumentRackDockWidget *> racks = findChildren<InstrumentRackDockWidget *>();
        bool modified = false;
        for (InstrumentRackDockWidget *rack : racks)
            modified = modified || rack->isWindowModified();
        if (!modified)
            return true;

        QMessageBox box(QMessageBox::Question, tr("Unsaved changes in plots"),
                        text.isEmpty() ? tr("\nDo you want to save changes?\n") : text,
                        QMessageBox::Save | QMessageBox::Cancel);
        if (offerDiscard)
            box.addButton(QMessageBox::Discard);
        const int answer = box.exec();
        if (answer == QMessageBox::Discard)
            return true;
        if (answer != QMessageBox::Save)
            return false;
        for (InstrumentRackDockWidget *rack : racks) {
            if (rack->isWindowModified())
                rack->slotExportRackToFile(false);
        }
    }
}

void MainWindow::m_addRackEntries(InstrumentRackDockWidget *rack)
{
    m_windowMenu->addMenu(rack->contextMenu);
    m_viewsToolBar->addAction(rack->actionShow);
}

void MainWindow::m_registerRack(InstrumentRackDockWidget *rack)
{
    m_racks.append(rack);
    m_destroyDockWidgetMenu->setEnabled(true);
    m_destroyDockWidgetMenu->addAction(rack->objectName());
    if (m_historyDock)
        tabifyDockWidget(m_historyDock, rack);
}
