#pragma once

// The firmware manager on the sample satellite: a history model shown by a "History" dock in a
// window that is the manager's parent, and helpers that pick a unit in the dialog and close the
// boxes it shows.

#include "app/frame/tadocknames.h"
#include "firmware/dravinfwmanager.h"
#include "firmware/fwtransferengine.h"
#include "fwsatellite.h"
#include "tables/dravinhistorydock.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace fwfixtures {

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

struct Station : Satellite {
    std::unique_ptr<QMainWindow> window;
    DravinHistoryDockWidget *dock = nullptr;
    DravinFWManager *manager = nullptr;  // child of the window

    // `edit` (when given) changes the copied resources before they are read.
    bool load(const std::function<bool()> &edit = nullptr)
    {
        if (!Satellite::load(edit))
            return false;
        window.reset(new QMainWindow);
        dock = new DravinHistoryDockWidget(dockName(TA_DOCK_WIDGET_NAME_HISTORY), history,
                                           window.get());
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
        manager = new DravinFWManager(tree.get(), history.data(), window.get());
        manager->tempFileFolder = QStringLiteral("fwtmp/");
        return true;
    }

    // The window goes before the models it shows.
    ~Station() { window.reset(); }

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

    void press(QPushButton *button) const { emit button->released(); }
};

} // namespace fwfixtures
