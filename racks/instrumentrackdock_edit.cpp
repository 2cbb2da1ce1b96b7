// Building and changing a rack: the add-plot dialog, graphs and watches offered in the packet
// fields' context menu, command buttons with their hot keys, the context menus of plots,
// buttons and watches, and the removal of each.

#include "racks/instrumentrackdock.h"

#include "racks/mainwindowrack.h"
#include "racks/trvcommandbutton.h"
#include "racks/trvcustomplot.h"
#include "racks/trvfieldview.h"

#include "app/frame/titlefit.h"

#include "model/quotedtext.h"
#include "model/textnumbers.h"
#include "model/treeitem.h"
#include "model/treemodel.h"
#include "tables/historyroute.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The index that a context-menu action carries, or -1.
int actionIndex(QObject *sender)
{
    // A slot called directly has no sender: the cast then gives null and the result is -1. An
    // action without a number in its data also ends as -1, because toInt clears ok. Callers
    // therefore need a single range check.
    auto *action = qobject_cast<QAction *>(sender);
    if (!action)
        return -1;
    bool ok = false;
    const int index = action->data().toInt(&ok);
    return ok ? index : -1;
}

// Puts the label and the editor side by side and returns the editor as a line edit. For another
// widget, such as the legend check box, the cast gives null, so that caller keeps its own pointer.
QLineEdit *addRow(QVBoxLayout *layout, const QString &label, QWidget *editor)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addWidget(editor);
    row->addStretch();
    layout->addLayout(row);
    return qobject_cast<QLineEdit *>(editor);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Plots

void InstrumentRackDockWidget::slotAddCustomPlot(bool)
{
    // The dialog is shown without blocking, so its editors are kept in members until Ok reads
    // them. Closing it by any route also deletes it.
    plotDialog = new QDialog(this);
    plotDialog->setAttribute(Qt::WA_DeleteOnClose);
    plotDialog->setModal(true);
    plotDialog->setWindowTitle(tr("Add new custom plot"));
    auto *layout = new QVBoxLayout(plotDialog);

    auto *plotBox = new QGroupBox(tr("Plot settings"), plotDialog);
    auto *plotRows = new QVBoxLayout(plotBox);
    editTitle = addRow(plotRows, tr("Title"), new QLineEdit(tr("Values plot")));
    checkLegend = new QCheckBox;
    checkLegend->setChecked(true);
    addRow(plotRows, tr("Legend"), checkLegend);
    auto *axisBox = new QGroupBox(tr("Axis settings"), plotBox);
    auto *axisRows = new QVBoxLayout(axisBox);
    editXName = addRow(axisRows, tr("X axis name"), new QLineEdit(tr("Time, ms")));
    editYName = addRow(axisRows, tr("Y axis name"), new QLineEdit(tr("Value")));
    editStorePoints = addRow(axisRows, tr("Store points"), new QLineEdit(QStringLiteral("3000")));
    editVisiblePoints =
        addRow(axisRows, tr("Visible points"), new QLineEdit(QStringLiteral("500")));
    plotRows->addWidget(axisBox);
    layout->addWidget(plotBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), plotDialog);
    cancel->setFixedWidth(60);
    auto *ok = new QPushButton(QStringLiteral("Ok"), plotDialog);
    ok->setFixedWidth(60);
    ok->setDefault(true);
    buttons->addWidget(cancel, 0, Qt::AlignCenter);
    buttons->addWidget(ok, 0, Qt::AlignCenter);
    layout->addLayout(buttons);

    // The handlers below capture this local pointer, since the member may name a different dialog
    // by the time they run.
    QDialog *dialog = plotDialog;
    // The editors go with their dialog.
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        // Deletion follows the close with a delay. If a newer dialog has taken over the members by
        // then, they are left as they are.
        if (plotDialog != dialog)
            return;
        plotDialog = nullptr;
        editTitle = editXName = editYName = editStorePoints = editVisiblePoints = nullptr;
        checkLegend = nullptr;
    });
    // The editors are read before the close, because closing starts the deletion of the dialog and
    // everything in it.
    connect(ok, &QPushButton::released, this, [this, dialog] {
        slotAddCustomPlotFromDialog();
        dialog->close();
    });
    connect(cancel, &QPushButton::pressed, dialog, &QDialog::close);
    plotDialog->show();
}

// The dialog has no y range: a new plot starts at 0 to 10 and autoscale widens it.
void InstrumentRackDockWidget::slotAddCustomPlotFromDialog()
{
    // The editor pointers are set and cleared together, so a null title means that no dialog is
    // open.
    if (!editTitle)
        return;
    CustomPlotSettings settings;
    settings.title = editTitle->text();
    settings.legend = checkLegend->isChecked();
    settings.xName = editXName->text();
    settings.yName = editYName->text();
    settings.xMin = QDateTime::currentMSecsSinceEpoch();
    // The x axis counts milliseconds, so a new plot begins with a window of one minute from now.
    settings.xMax = settings.xMin + 60000;
    settings.yMin = 0;
    settings.yMax = 10;
    settings.maxPoints = signedCNumber(editStorePoints->text());
    settings.maxVisible = signedCNumber(editVisiblePoints->text());
    addCustomPlot(settings);
    setWindowModified(true);
}

// ---------------------------------------------------------------------------------------------
// Graphs and watches from the packet fields' context menu

void InstrumentRackDockWidget::slotConnectField2GraphSubmenu(QMenu *menu, TreeItem *item,
                                                             uint fieldNum)
{
    // The menu actions carry at most a plot index. The item and field they apply to are kept here
    // until one is triggered, and each new request replaces them.
    pendingItem = item;
    pendingFieldNum = fieldNum;
    if (!menu)
        return;
    menu->addAction(objectName() + tr(" - To watch"), this,
                    &InstrumentRackDockWidget::slotAddWatchFromField);
    for (int i = 0; i < plotList.size(); ++i) {
        QAction *action = menu->addAction(objectName() + QStringLiteral(" - ")
                                              + plotList.at(i)->objectName(),
                                          this, &InstrumentRackDockWidget::slotConnectField2Graph);
        // The position in plotList, which slotConnectField2Graph reads back through actionIndex.
        action->setData(i);
    }
}

void InstrumentRackDockWidget::slotConnectField2Graph()
{
    const int index = actionIndex(sender());
    if (index >= 0 && index < plotList.size())
        addGraphFromField(plotList.at(index), pendingItem, pendingFieldNum);
}

void InstrumentRackDockWidget::slotAddWatchFromField()
{
    addWatchFromField(pendingItem, pendingFieldNum);
    // The mark is set here and not in addWatchFromField, which is also reached while a rack file
    // is loading.
    setWindowModified(true);
}

// Common path of the context menu and the rack file. Returns null, with nothing added, when the
// item has no packet or the packet has no such field.
TrvFieldView *InstrumentRackDockWidget::addWatchFromField(TreeItem *item, uint fieldNum)
{
    if (!item || !item->packet)
        return nullptr;
    const DravinFieldRecord *field = item->packet->fields.value(fieldNum);
    if (!field)
        return nullptr;

    auto *watch = new TrvFieldView(item, fieldNum, this);
    // The label drops the first six characters of the item's text: a text of ten characters keeps
    // its last four, one of six or fewer leaves only "-" and the field name.
    watch->label = new QLabel(item->data(0).toString().mid(6) + QStringLiteral("-")
                              + field->FldName);
    // New widgets go in front of the layout's last item, which stays last. With one item the index
    // is 0: the label lands at 0, the watch at 1 and the old item moves to 2.
    const int stretch = watchLayout->count() - 1;
    watchLayout->insertWidget(stretch, watch->label);
    watchLayout->insertWidget(stretch + 1, watch);
    watchList.append(watch);
    ui->groupWatch->show();

    connect(this, &InstrumentRackDockWidget::signalNewFieldData, watch,
            &TrvFieldView::slotNewData);
    watch->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(watch, &QWidget::customContextMenuRequested, this,
            &InstrumentRackDockWidget::contextMenuRequestField);
    return watch;
}

// Finds the message in the tree by device address and message id. Returns false without a tree
// model, or when the message or its field is unknown.
bool InstrumentRackDockWidget::addWatchFromSettings(FieldViewSettings settings, uint fieldId)
{
    TreeItem *item = treeModel ? treeModel->findDevMsg(settings.devAddr, settings.msgId) : nullptr;
    if (!item)
        return false;
    return addWatchFromField(item, fieldId) != nullptr;
}

void InstrumentRackDockWidget::removeFieldWatch(TrvFieldView *watch)
{
    if (!watch)
        return;
    if (watch->label) {
        watchLayout->removeWidget(watch->label);
        watch->label->hide();
        watch->label->deleteLater();
    }
    watchLayout->removeWidget(watch);
    // Out of the list before deletion, so that neither saving nor a later menu index can reach the
    // watch.
    watchList.removeAll(watch);
    if (watchList.isEmpty())
        ui->groupWatch->hide();
    // Leaving the layout does not hide a widget, and deleteLater waits for the event loop; without
    // this the watch would stay visible until then.
    watch->hide();
    watch->deleteLater();
    setWindowModified(true);
}

void InstrumentRackDockWidget::slotRemoveFieldWatch()
{
    const int index = actionIndex(sender());
    if (index >= 0 && index < watchList.size())
        removeFieldWatch(watchList.at(index));
}

// ---------------------------------------------------------------------------------------------
// Command buttons

void InstrumentRackDockWidget::slotCreateButtonFromQueueSubmenu(QMenu *menu,
                                                                QList<DravinTableRecord *> queList)
{
    buttonQueList = queList;
    if (menu)
        menu->addAction(objectName(), this, &InstrumentRackDockWidget::slotCreateButtonFromQueue);
}

void InstrumentRackDockWidget::slotCreateButtonFromQueue()
{
    // A copy, so that the description, the name and the queue all come from the same records even
    // if another menu request replaces the member while the name dialog is open.
    const QList<DravinTableRecord *> records = buttonQueList;
    if (records.isEmpty())
        return;
    QString description;
    for (DravinTableRecord *rec : records) {
        // One null record abandons the whole button; no shortened queue is made.
        if (!rec)
            return;
        // A single record gives its bare name. Several give one line each, the last also ending in
        // a line feed: A and B become "A\nB\n".
        description += records.size() == 1 ? tr("%1").arg(rec->header.PacName)
                                            : tr("%1\n").arg(rec->header.PacName);
    }
    // The first record's name is the suggestion; cancelling or clearing it creates no button.
    QString name = records.first()->header.PacName;
    if (!titlefit::askText(this, tr("New command button"), tr("Command name:"), &name)
        || name.isEmpty())
        return;
    TrvCommandButton *button = addCommandButton(CommandButtonSettings{name, description, QString()});
    button->setCommandQueue(records);
}

// Used for new buttons and for those read from a rack file. The settings hold no records: the
// caller passes them to setCommandQueue afterwards. Loading clears the modified mark set here once
// the file is read.
TrvCommandButton *InstrumentRackDockWidget::addCommandButton(CommandButtonSettings settings)
{
    auto *button = new TrvCommandButton(settings, this);

    // Every record goes into the history, is sent and is counted in the History dock.
    if (historyModel) {
        routeToHistory(button, &TrvCommandButton::commandFromButton, historyModel.data());
    } else {
        // The button is still added, so it stays in the rack and is written back when the rack is
        // saved.
        qWarning().noquote() << tr("Rack %1: no History dock, button %2 sends nothing")
                                    .arg(quotedText(objectName()), quotedText(settings.title));
    }

    if (buttonList.isEmpty())
        ui->groupActions->show();
    buttonLayout->insertWidget(buttonLayout->count() - 1, button);
    buttonList.append(button);

    // The lowest digit no button holds; a key is never taken from another button.
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key) {
        // With 0, 1 and 3 taken, the new button gets 2. When all ten digits are taken the loop
        // ends without an assignment and the button works by mouse only.
        if (!hotKeyMap.contains(Qt::Key(key))) {
            hotKeyMap.insert(Qt::Key(key), button);
            button->setHotKey(Qt::Key(key));
            break;
        }
    }

    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this,
            &InstrumentRackDockWidget::contextMenuRequestButton);
    setWindowModified(true);
    return button;
}

void InstrumentRackDockWidget::removeCommandButton(TrvCommandButton *button)
{
    if (!button)
        return;
    // Looks the key up by its button. Qt::Key(0) is not the digit key Qt::Key_0, so it can stand
    // for a button without a hot key.
    const Qt::Key key = hotKeyMap.key(button, Qt::Key(0));
    // A leftover entry would let keyPressEvent click a deleted button. The freed digit becomes
    // available to the next button added.
    if (key != Qt::Key(0))
        hotKeyMap.remove(key);
    buttonLayout->removeWidget(button);
    buttonList.removeAll(button);
    if (buttonList.isEmpty())
        ui->groupActions->hide();
    button->hide();
    // Deferred, because the button may still be handling an event of its own.
    button->deleteLater();
    setWindowModified(true);
}

void InstrumentRackDockWidget::slotRemoveCommandButton()
{
    const int index = actionIndex(sender());
    if (index >= 0 && index < buttonList.size())
        removeCommandButton(buttonList.at(index));
}

void InstrumentRackDockWidget::keyPressEvent(QKeyEvent *key)
{
    // Accepted even when no button holds the key, so the event does not travel on to the parent
    // widget.
    key->accept();
    // Modifiers are not looked at, and a key without a button yields null and does nothing.
    if (TrvCommandButton *button = hotKeyMap.value(Qt::Key(key->key())))
        button->click();
}

// ---------------------------------------------------------------------------------------------
// Context menus of buttons and watches

void InstrumentRackDockWidget::contextMenuRequestButton(QPoint)
{
    auto *button = qobject_cast<TrvCommandButton *>(sender());
    if (!button)
        return;
    auto *menu = new QMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction *remove = menu->addAction(tr("Remove button"), this,
                                      &InstrumentRackDockWidget::slotRemoveCommandButton);
    // indexOf gives -1 for a button no longer listed, which slotRemoveCommandButton rejects.
    remove->setData(buttonList.indexOf(button));
    // The cursor position is already in screen coordinates, as popup needs; the signal's point is
    // relative to the button.
    menu->popup(QCursor::pos());
}

void InstrumentRackDockWidget::contextMenuRequestField(QPoint)
{
    auto *watch = qobject_cast<TrvFieldView *>(sender());
    if (!watch)
        return;
    // The watch's own standard menu is extended, so its usual entries stay above the separator.
    QMenu *menu = watch->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction *remove = menu->addAction(tr("Remove watch element"), this,
                                      &InstrumentRackDockWidget::slotRemoveFieldWatch);
    remove->setData(watchList.indexOf(watch));
    menu->popup(QCursor::pos());
}
