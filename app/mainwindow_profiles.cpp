// Device profiles: the map of the checked devices and their description files saved as one
// archive, and such an archive unpacked into the working directory.

#include "app/mainwindow.h"

#include "app/frame/filechooser.h"
#include "model/quotedtext.h"
#include "model/tarserial.h"
#include "model/treeitem.h"
#include "model/treemodel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

const QString kMapPath = QStringLiteral("./resources/maps/map.xml");
const QString kMapAsidePath = QStringLiteral("./resources/maps/~map.xml");
const QString kDevicesPath = QStringLiteral("./resources/devices/");

void warn(const QString &text)
{
    qWarning().noquote() << text;
}

bool existsOrDangles(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The device model in a device item's text, which ends with the model in parentheses: the
// text between the last "(" and the ")" after it, found from the end; empty when there is none.
QString deviceModelOfText(const QString &text)
{
    int open = -1;
    int close = -1;
    for (int i = text.size() - 1; i >= 0 && (open < 0 || close < 0); --i) {
        if (text.at(i) == QLatin1Char(')'))
            close = i;
        else if (text.at(i) == QLatin1Char('('))
            open = i;
    }
    if (open < 0 || close < 0 || open > close)
        return QString();
    return text.mid(open + 1, close - open - 1);
}

// The device items (satellite > system > module > device) of every module of the tree.
QList<TreeItem *> deviceItems(const TreeModel &tree)
{
    QList<TreeItem *> out;
    QList<QModelIndex> level{QModelIndex()};
    for (int depth = 0; depth < 4; ++depth) {
        QList<QModelIndex> next;
        for (const QModelIndex &parent : qAsConst(level)) {
            for (int row = 0; row < tree.rowCount(parent); ++row)
                next.append(tree.index(row, 0, parent));
        }
        level = next;
    }
    for (const QModelIndex &index : qAsConst(level))
        out.append(static_cast<TreeItem *>(index.internalPointer()));
    return out;
}

} // namespace

bool MainWindow::saveProfileToFile(const QString &archivePath)
{
    QList<QString> members{kMapPath};
    if (!treeDock() || !m_treeModel)
        return false;

    // Devices selected for reception, fully or partly. Their files are collected before the
    // map is touched, so that a model that cannot name a file changes nothing.
    const QList<TreeItem *> devices = deviceItems(*m_treeModel);
    for (const TreeItem *device : devices) {
        if (device->isValidRxAddress() == Qt::Unchecked)
            continue;
        const QString model = deviceModelOfText(device->data(0).toString());
        if (model.isEmpty())
            continue;
        if (model.contains(QLatin1Char('/')) || model.contains(QStringLiteral(".."))) {
            warn(tr("Device model %1 does not name a device file; no profile saved")
                     .arg(quotedText(model)));
            return false;
        }
        members.append(kDevicesPath + model + QStringLiteral(".xml"));
    }

    // A "~map.xml" beside the map is what an earlier kind of save, cut short, left behind: it
    // may be the only full copy of the map. It is the operator's to look at, never removed.
    if (existsOrDangles(kMapAsidePath)) {
        warn(tr("%1 is left from an interrupted profile save and may hold a fuller map than "
                "%2; it is kept for you to compare and remove")
                 .arg(kMapAsidePath, kMapPath));
    }

    // The profile's map goes to a scratch file of this save's own and into the archive under
    // the map's name; the map on disk is neither moved nor written. The scratch folder goes
    // with this function, whichever way it returns.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        warn(tr("Failed to create a scratch folder for the profile's map (%1); no profile "
                "saved")
                 .arg(scratch.errorString()));
        return false;
    }
    QString mapCopy = scratch.filePath(QStringLiteral("map.xml"));
    if (m_treeModel->toXMLfile(&mapCopy, false) < 0)
        return false;

    QString archive = archivePath;
    return CTarSerializer().ToTar(archive, members, {{kMapPath, mapCopy}});
}

bool MainWindow::loadProfileFromFile(const QString &archivePath)
{
    // A profile holds the map and device description files, nothing else, and never lacks
    // the map: the same list the recovery of a load cut short checks its journal against.
    QString archive = archivePath;
    QString target = QDir::currentPath();
    return CTarSerializer().FromTar(archive, target, CTarSerializer::profileFiles(),
                                    {QStringLiteral("resources/maps/map.xml")});
}

void MainWindow::saveProfile()
{
    const QString fileName = FileChooser::saveTypedFile(this, tr("Save device profile"),
                                                        QString(), QStringLiteral("*.tar")).path;
    if (fileName.isEmpty())
        return;
    saveProfileToFile(fileName);
}

void MainWindow::loadProfile()
{
    const QString fileName = FileChooser::openFileName(this, tr("Load device profile"),
                                                          QString(), QStringLiteral("*.tar"));
    if (fileName.isEmpty())
        return;

    QMessageBox box;
    box.setText(tr("Loading profile"));
    box.setIcon(QMessageBox::Warning);
    box.setInformativeText(tr("Updating the tree: please confirm!"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Ok)
        return;

    const bool loaded = loadProfileFromFile(fileName);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setIcon(loaded ? QMessageBox::Information : QMessageBox::Warning);
    box.setInformativeText(
        loaded ? tr("Please restart Tervane Control Center Application to apply changes")
               : tr("Loading profile failed!"));
    box.exec();
}
