// The numbered queue and schedule docks of the main window and the hot-key list.

#include "app/mainwindow.h"

#include "model/dravinconfigdata.h"
#include "tables/commandschedule.h"
#include "tables/dravinfieldsdock.h"
#include "tables/dravinquedock.h"
#include "tables/dravintablemodel.h"
#include "tables/editabletablemodel.h"
#include "tables/historyroute.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Creates and closes the numbered queue and schedule docks, and shows the hot-key list. Both kinds
// share one creation path and one closing path; the slots choose the list and the kind. A list
// keeps docks and their window-menu entries in parallel, so both are added together and taken at
// one index. Creation names the dock, gives it a new model, places it and links it to the history,
// the field editor and the configuration; closing cuts those links before the dock is deleted.
void MainWindow::slotOnAddNewDravinQueDock()
{
    m_addNumberedDock(m_queueDocks, false);
}

void MainWindow::slotOnAddNewCommandSchedule()
{
    m_addNumberedDock(m_scheduleDocks, true);
}

// The sender is read here because it is known only while the signal is being delivered. On a
// direct call the cast gives null, and the dock is looked up by its name.
void MainWindow::slotOnCloseDravinQueDock(QString text)
{
    m_closeNumberedDock(m_queueDocks, qobject_cast<DravinQueDockWidget *>(sender()), text);
}

void MainWindow::slotOnCloseCommandSchedule(QString text)
{
    m_closeNumberedDock(m_scheduleDocks, qobject_cast<CommandSchedule *>(sender()), text);
}

// The caller passes the list that matches `schedule`: the flag chooses class and name, the list
// supplies the numbers and the tab partner, so a mismatch would mix the two kinds.
i_EditableTable *MainWindow::m_addNumberedDock(NumberedDocks &list, bool schedule)
{
    // The next number: one above the highest listed, 2 for the first dock.
    int n = 1;
    for (const i_EditableTable *dock : list.docks) {
        // Docks ending in .2 and .5 leave n at 5, so the new one ends in .6 and the gap stays. A
        // suffix that is no number counts as 0 and changes nothing.
        const QString name = dock->objectName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            n = qMax(n, name.mid(dot + 1).toInt());
    }
    const QString name =
        QStringLiteral("%1.%2")
            .arg(dockName(schedule ? TA_DOCK_WIDGET_NAME_SCHEDULE : TA_DOCK_WIDGET_NAME_QUEUE))
            .arg(n + 1);

    const QSharedPointer<DravinTableModel> model(new EditableTableModel(m_treeModel.data()));
    // Just one of `queue` and `plan` gets set and later selects the links of its kind; `dock` is
    // the same object for the shared steps.
    DravinQueDockWidget *queue = nullptr;
    CommandSchedule *plan = nullptr;
    i_EditableTable *dock = nullptr;
    if (schedule)
        dock = plan = new CommandSchedule(name, model, this);
    else
        dock = queue = new DravinQueDockWidget(name, model, this);
    // The plan takes the present settings here; later changes reach it through parmChanged,
    // connected below.
    if (plan && m_config)
        plan->applyParameters(*m_config);

    // A dock joins the first listed dock of its kind as a tab; the first of its kind gets a
    // place of its own in the right column.
    QDockWidget *firstOfKind = list.docks.isEmpty() ? nullptr : list.docks.first();
    if (firstOfKind && dockWidgetArea(firstOfKind) != Qt::NoDockWidgetArea
        && !firstOfKind->isFloating())
        tabifyDockWidget(firstOfKind, dock);
    else
        addDockWidget(Qt::RightDockWidgetArea, dock);
    QAction *entry = m_windowMenu->addMenu(dock->contextMenu);
    dock->show();
    // The dock must be placed and shown by now, since the check measures the window with it
    // inside. Raising comes after, as the dock may just have become a tab behind another.
    m_keepMinimumOnScreen(dock);
    dock->raise();
    list.docks.append(dock);
    list.entries.append(entry);

    DravinTableModel *history = m_historyModel.data();
    // A queue is linked both ways, as the history's incoming messages also come back to it; a
    // schedule has only the outward link.
    if (queue) {
        connect(queue, &TADockWidget::onCloseWidget, this, &MainWindow::slotOnCloseDravinQueDock);
        routeToHistory(queue, &DravinQueDockWidget::signalSendFromQue, history);
        connect(history, &DravinTableModel::signalIncomingMsg, queue,
                &DravinQueDockWidget::slotAnalyzeForProperACK);
    } else {
        connect(plan, &TADockWidget::onCloseWidget, this, &MainWindow::slotOnCloseCommandSchedule);
        routeToHistory(plan, &CommandSchedule::scheduleReady, history);
        if (m_config)
            connect(m_config.data(), &DravinConfigData::parmChanged, plan,
                    &CommandSchedule::slotParamChanged);
    }
    if (m_fieldsDock) {
        connect(m_fieldsDock, &DravinFieldsTADockWidget::signalCmd2ScheduleSend, model.data(),
                &DravinTableModel::slotUpdateFromCmdEditor);
        connect(m_fieldsDock, &DravinFieldsTADockWidget::signalCmdInQueUpdate, model.data(),
                &DravinTableModel::slotCommandChanged);
    }
    connect(dock, &i_EditableTable::signalDeleteFromQue, model.data(),
            &DravinTableModel::slotDeleteFromBtn);
    connect(dock->getSelectionModel(), &QItemSelectionModel::currentChanged, model.data(),
            &DravinTableModel::slotNewCmdPacketEditFromSel);
    connect(model.data(), &DravinTableModel::signalNewCmdPacketEdit, this,
            &MainWindow::slotUpdateFieldsFromTable);
    return dock;
}

void MainWindow::m_keepMinimumOnScreen(QDockWidget *dock)
{
    if (!tabifiedDockWidgets(dock).isEmpty())
        return;
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // The frame the window manager draws around the window takes its share of the screen.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // With a frame of 1016x738 around an inner 1000x700, the extra is 16x38; an available screen
    // of 1920x1040 then leaves room for 1904x1002, and a minimum height of 1100 would not fit.
    const QSize frameExtra(frame.width() - inner.width(), frame.height() - inner.height());
    const QSize room = screen->availableGeometry().size() - frameExtra;
    // Drops the layout's cached sizes, so that the minimum asked for next counts the new dock.
    layout()->invalidate();
    const QSize needed = minimumSizeHint();
    if (needed.height() <= room.height() && needed.width() <= room.width())
        return;
    // The column cannot take the dock beside the others: it shares the place of the tallest
    // dock of its column as a tab.
    QDockWidget *host = nullptr;
    const Qt::DockWidgetArea area = dockWidgetArea(dock);
    for (QDockWidget *other : findChildren<QDockWidget *>()) {
        if (other == dock || other->isHidden() || other->isFloating()
            || dockWidgetArea(other) != area)
            continue;
        // Height decides even when the width was what did not fit, and on a tie the first found
        // stays. With no candidate in the area, the dock is left where it is.
        if (!host || other->minimumSizeHint().height() > host->minimumSizeHint().height())
            host = other;
    }
    if (host)
        tabifyDockWidget(host, dock);
}

void MainWindow::m_closeNumberedDock(NumberedDocks &list, i_EditableTable *dock,
                                     const QString &text)
{
    // The dock that asked is the one to go; a request by name alone finds the listed dock.
    int i = dock ? list.docks.indexOf(dock) : -1;
    // Also reached when the given dock is not in the list. The first name match wins; without one,
    // the call ends with nothing changed.
    if (i < 0) {
        for (int k = 0; k < list.docks.size() && i < 0; ++k) {
            if (list.docks.at(k)->objectName() == text)
                i = k;
        }
    }
    if (i < 0)
        return;
    dock = list.docks.takeAt(i);
    QAction *entry = list.entries.takeAt(i);
    m_windowMenu->removeAction(entry);
    dock->hide();
    removeDockWidget(dock);

    // Nothing reaches the dock or its model any more; the dock holds the model and takes it
    // along. A queue dock inside a timed run stops it and goes once the run has returned.
    DravinTableModel *model = dock->getModel();
    // These links go before a running queue is stopped, so signals the dock emits while stopping
    // find no slot of the window connected.
    disconnect(dock, nullptr, this, nullptr);
    disconnect(m_historyModel.data(), nullptr, dock, nullptr);
    disconnect(dock, nullptr, m_historyModel.data(), nullptr);
    if (m_config)
        disconnect(m_config.data(), nullptr, dock, nullptr);
    if (model) {
        if (m_fieldsDock)
            disconnect(m_fieldsDock, nullptr, model, nullptr);
        disconnect(model, &DravinTableModel::signalNewCmdPacketEdit, this, nullptr);
    }
    if (auto *queue = qobject_cast<DravinQueDockWidget *>(dock)) {
        if (queue->isRunning())
            queue->slotStopAutoSend();
    }
    // Deletion waits for the event loop, because this call may come from a signal of this very
    // dock, which must outlive its own emit.
    dock->deleteLater();
}

void MainWindow::slotShowHotKeysDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setModal(true);
    dialog->setWindowTitle(tr("Hot keys"));
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The keys are plain text, not taken from the shortcuts in use, so a changed shortcut needs
    // its line edited here too.
    const QString text =
        tr("Application hot keys:\n") + tr("\n")
        + tr("   Tree tool:\n") + tr("       \"Right arrow\" - place command to queue\n")
        + tr("       \"Enter\" - place command to queue\n")
        + tr("       \"Ctrl+G\" - send command directly to server\n")
        + tr("       \"Shift+Right arrow\" - place command to schedule\n") + tr("\n")
        + tr("   Field editor tool:\n") + tr("       \"Enter\" - place command to queue\n")
        + tr("       \"Ctrl+W\" - update command in queue or schedule\n")
        + tr("       \"Ctrl+G\" - send command directly to server\n") + tr("\n")
        + tr("   Queue tool:\n") + tr("       \"Del\" - delete selected commands\n")
        + tr("       \"Enter\" - send the first command from selection\n")
        + tr("       \"Ctrl+C\" - copy line to clipboard\n")
        + tr("       \"Ctrl+T\" - send command with no drop from table view\n")
        + tr("       \"Ctrl+Up\" - move row upper\n")
        + tr("       \"Ctrl+Down\" - move row lower\n") + tr("\n")
        + tr("   Schedule tool:\n") + tr("       \"Del\" - delete selected commands\n")
        + tr("       \"Ctrl+C\" - copy line to clipboard\n")
        + tr("       \"Ctrl+Up\" - move row upper\n")
        + tr("       \"Ctrl+Down\" - move row lower\n") + tr("\n")
        + tr("   History tool:\n")
        + tr("       \"Space\" - Enable/Disable history filling\"\n")
        + tr("       \"Ctrl+C\" - copy line to clipboard\n") + tr("\n")
        + tr("   Repeat command tool:\n") + tr("       \"`\" - send the last command\n");

    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(text, dialog);
    label->setAlignment(Qt::AlignLeft);
    layout->addWidget(label);
    auto *buttons = new QHBoxLayout();
    auto *okButton = new QPushButton(QStringLiteral("Ok"), dialog);
    okButton->setFixedWidth(60);
    buttons->addWidget(okButton, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::pressed, dialog, &QDialog::close);

    // The slot returns at once, while the modal flag keeps input from the other windows until the
    // box is closed.
    dialog->show();
}
