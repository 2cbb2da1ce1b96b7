#pragma once

// The firmware manager on the sample satellite: the sample resources copied into the working
// directory, the device and map models, a history model shown by a "History" dock in a window
// that is the manager's parent, and helpers that pick a unit in the dialog and close the boxes
// it shows.

#include "app/frame/tadocknames.h"
#include "common/testsupport.h"
#include "firmware/dravinfwmanager.h"
#include "firmware/fwtransferengine.h"
#include "model/dravindatamodel.h"
#include "model/treeitem.h"
#include "model/treemodel.h"
#include "tables/dravinhistorydock.h"
#include "tables/readonlytablemodel.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <functional>

#include <memory>

namespace fwfixtures {

// Sample units.
constexpr quint16 kGround = 0x01;
constexpr quint16 kObc = 0x05;   // has its own 0xAA03
constexpr quint16 kPcu = 0x10;   // no memory descriptions
constexpr quint16 kCamera = 0x30;
constexpr quint16 kAdcs = 0x40;  // the unit with a boot loader
constexpr quint16 kAdcsWriteMemory = 0xAB04;
constexpr quint16 kAdcsWriteMemoryLen = 8;
constexpr quint16 kAdcsUpdate = 0xAB06;

// Closes every message box as soon as it shows and keeps its title and text.
class BoxCloser
{
public:
    BoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << qMakePair(box->windowTitle(), box->text());
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(5);
    }
    QList<QPair<QString, QString>> boxes;

private:
    QTimer m_timer;
};

struct Station {
    std::unique_ptr<DravinDataModel> data;
    std::unique_ptr<TreeModel> tree;
    QSharedPointer<DravinTableModel> history;
    std::unique_ptr<QMainWindow> window;
    DravinHistoryDockWidget *dock = nullptr;
    DravinFWManager *manager = nullptr;  // child of the window

    // `edit` (when given) changes the copied resources before they are read.
    bool load(const std::function<bool()> &edit = nullptr)
    {
        if (!testsupport::copySampleResources())
            return false;
        if (edit && !edit())
            return false;
        data.reset(new DravinDataModel);
        data->loadDevXMLs();
        tree.reset(new TreeModel(data.get(), {QStringLiteral("resources/maps/map.xml")}));
        history.reset(new ReadOnlyTableModel(tree.get()));
        window.reset(new QMainWindow);
        dock = new DravinHistoryDockWidget(dockName(TA_DOCK_WIDGET_NAME_HISTORY), history,
                                           window.get());
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
        manager = new DravinFWManager(tree.get(), history.data(), window.get());
        manager->tempFileFolder = QStringLiteral("fwtmp/");
        return tree->findDevMsg(kAdcs, kAdcsWriteMemory) != nullptr;
    }

    ~Station()
    {
        window.reset();
        history.reset();
        tree.reset();
        data.reset();
    }

    // The index of the device item at `address` in the tree model; invalid when there is none.
    QModelIndex deviceIndex(quint16 address) const { return indexOf(deviceItem(address)); }

    // The device item at `address`, found by walking the tree from its root.
    TreeItem *deviceItem(quint16 address) const
    {
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < tree->rowCount(parent); ++row) {
                const QModelIndex child = tree->index(row, 0, parent);
                auto *item = static_cast<TreeItem *>(child.internalPointer());
                if (item->mapTag.DevAddress == address && !item->packet)
                    return item;
                pending << child;
            }
        }
        return nullptr;
    }

    QModelIndex indexOf(TreeItem *item) const
    {
        if (!item || !item->parentItem())
            return QModelIndex();
        return tree->index(item->row(), 0, indexOf(item->parentItem()));
    }

    // Chooses the row `source` of the tree model in the device list, as a click in its popup
    // does.
    void chooseRow(const QModelIndex &source)
    {
        auto *proxy = qobject_cast<QAbstractProxyModel *>(manager->m_pDeviceList->model());
        manager->m_pDeviceView->setCurrentIndex(proxy->mapFromSource(source));
        emit manager->m_pDeviceList->activated(0);
    }
    void chooseDevice(quint16 address) { chooseRow(deviceIndex(address)); }

    // Chooses entry `text` of a list, as the operator does.
    static bool choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        if (i < 0)
            return false;
        list->setCurrentIndex(i);
        emit list->activated(i);
        return true;
    }

    // The column-0 text of the packet `msgId` of the device at `address`.
    QString packetText(quint16 address, quint16 msgId) const
    {
        TreeItem *item = tree->findDevMsg(address, msgId);
        return item ? item->data(0).toString() : QString();
    }

    void press(QPushButton *button) const { emit button->released(); }
};

} // namespace fwfixtures
