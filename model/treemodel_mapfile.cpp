// Reading the satellite map files into the tree and writing the tree back.

#include "model/dravindatamodel.h"
#include "model/xmldocumentfile.h"
#include "model/filewrite.h"
#include "model/quotedtext.h"
#include "model/treemodel.h"
#include "model/xmltextmember.h"
#include "model/xmltokenreader.h"

#include <QDebug>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Upper-case hexadecimal without prefix or leading zeros, as the tree shows addresses and ids.
QString hexText(quint32 value)
{
    return QString::number(value, 16).toUpper();
}

void warn(const QString &text)
{
    qWarning() << text;
}

// The values of the satellite read last.
struct SatelliteValues {
    QString name;
    QString description;
    quint32 centerAddr = 0;   // kept from one satellite to the next within a file
};

// Elements whose text goes into the satellite's values or the file's current device values.
const XmlTextMember<SatelliteValues> kSatelliteTexts[] = {
    {"KorvelName", &SatelliteValues::name, XmlText::Append},
    {"KorvelDesc", &SatelliteValues::description, XmlText::Append},
    {"CenterAddr", &SatelliteValues::centerAddr, XmlNumber::C},
};
const XmlTextMember<device_map_tag> kDeviceTexts[] = {
    {"DevName", &device_map_tag::DevName, XmlText::Replace},
    {"DevDesc", &device_map_tag::DevDesc, XmlText::Replace},
    {"DevModel", &device_map_tag::DevModel, XmlText::Replace},
    {"DevAddress", &device_map_tag::DevAddress, XmlNumber::C},
};

// A map with more than one satellite (or none) holds them in this element, which the reader
// passes over like any element it does not know.
const char kSatelliteContainer[] = "KorvelMap";

} // namespace

void TreeModel::setupModelData(const QStringList *files, const QStringList *disabledKeys,
                               const QList<int> *filter)
{
    if (!files || files->isEmpty()) {
        QString path = QStringLiteral("resources/maps/map.xml");
        fromXMLfile(&path, rootItem, disabledKeys, filter);
    }
    if (files) {
        for (QString path : *files)
            fromXMLfile(&path, rootItem, disabledKeys, filter);
    }
    disabledPacketKeys = disabledKeys;
    deviceFilter = filter;
}

void TreeModel::fromXMLfile(QString *path, TreeItem *root, const QStringList *disabledKeys,
                            const QList<int> *filter)
{
    if (!root)
        return;
    if (!path) {
        warn(QStringLiteral("Usage: xmlstreamlint <path to XML file>\n"));
        return;
    }
    QByteArray bytes;
    QString failure;
    if (!readXmlDocument(*path, &bytes, &failure)) {
        warn(failure);
        return;
    }
    moduleItem = nullptr;
    QXmlStreamReader xml(bytes);
    XmlTokenReader reader(xml, XmlTokenReader::FirstText);

    // Values of the satellite being read and of the file's current device. Device values
    // carry over from one device to the next; each satellite starts with an empty name and
    // description.
    SatelliteValues satellite;
    device_map_tag current;

    // The item of each level started last, and whether it still waits for its end tag. An
    // item is attached to its parent when it is finished, so every item that was started is
    // either attached or (a device not finished) deleted.
    TreeItem *korvel = nullptr;
    TreeItem *system = nullptr;
    TreeItem *module = nullptr;
    TreeItem *device = nullptr;
    bool korvelOpen = false;
    bool systemOpen = false;
    bool moduleOpen = false;
    bool deviceOpen = false;

    // Elements that each add their text as one more column of the item of their level.
    const struct {
        const char *tag;
        TreeItem *const *item;
    } columnTexts[] = {
        {"SysName", &system},
        {"SysDesc", &system},
        {"ModName", &module},
        {"ModDesc", &module},
    };
    auto columnItem = [&](const QStringRef &name) -> TreeItem *const * {
        for (const auto &column : columnTexts) {
            if (name == QLatin1String(column.tag))
                return column.item;
        }
        return nullptr;
    };

    auto finishKorvel = [&]() {
        if (!korvelOpen)
            return;
        korvelOpen = false;
        korvel->korvelName = satellite.name;
        korvel->korvelCenterAddr = satellite.centerAddr;
        korvel->setData({satellite.name + tr(" (Base address %1)").arg(satellite.centerAddr),
                         satellite.description, tr("%1").arg(satellite.centerAddr)});
        korvel->parentItem()->appendChild(korvel);
    };
    auto finishSystem = [&]() {
        if (!systemOpen)
            return;
        systemOpen = false;
        system->parentItem()->appendChild(system);
    };
    auto finishModule = [&]() {
        if (!moduleOpen)
            return;
        moduleOpen = false;
        module->parentItem()->appendChild(module);
        moduleItem = module;
    };
    // `complete`: the device's end tag was read. A device cut short, or one the device
    // filter leaves out, is deleted; it is in no list yet.
    auto finishDevice = [&](bool complete) {
        if (!deviceOpen)
            return;
        deviceOpen = false;
        const bool wanted =
            !filter || filter->isEmpty() || filter->contains(int(current.DevAddress));
        if (!complete || !wanted) {
            delete device;
            device = nullptr;
            return;
        }
        device->setData({tr("%1 %2 (%3)").arg(hexText(current.DevAddress), current.DevName,
                                              current.DevModel),
                         current.DevDesc});
        device->mapTag = current;
        device->mapTag.CenterAddr = satellite.centerAddr;
        device->parentItem()->appendChild(device);
        QString model = current.DevModel;
        fromDravinDevice(&model, device, disabledKeys);
        deviceMap.insert(current.DevAddress, device);
    };

    while (reader.readNextTag()) {
        const QStringRef name = reader.name();
        if (!reader.isStartTag()) {
            if (name == QLatin1String("Korvel"))
                finishKorvel();
            else if (name == QLatin1String("System"))
                finishSystem();
            else if (name == QLatin1String("Module"))
                finishModule();
            else if (name == QLatin1String("Device"))
                finishDevice(true);
        } else if (const auto *satelliteText = findXmlTextMember(kSatelliteTexts, name)) {
            satelliteText->store(satellite, reader.elementText());
        } else if (const auto *deviceText = findXmlTextMember(kDeviceTexts, name)) {
            deviceText->store(current, reader.elementText());
        } else if (TreeItem *const *item = columnItem(name)) {
            const QString column = reader.elementText();
            if (*item)
                (*item)->itemData.append(column);
        } else if (name == QLatin1String("Korvel")) {
            finishKorvel();
            korvel = new TreeItem(root);
            korvel->korvelAttributes = reader.attributes();
            korvelOpen = true;
            satellite.name.clear();
            satellite.description.clear();
        } else if (name == QLatin1String("System")) {
            if (korvel) {
                finishSystem();
                system = new TreeItem(korvel);
                systemOpen = true;
            }
        } else if (name == QLatin1String("Module")) {
            if (system) {
                finishModule();
                module = new TreeItem(system);
                moduleOpen = true;
            }
        } else if (name == QLatin1String("Device")) {
            if (module) {
                finishDevice(true);
                device = new TreeItem(module);
                deviceOpen = true;
            }
        }
    }
    if (xml.hasError()) {
        warn(QStringLiteral("File read error: %1 in file %2 at line %3, column %4.\n")
                 .arg(quotedText(xml.errorString()), quotedText(*path))
                 .arg(xml.lineNumber())
                 .arg(xml.columnNumber()));
    }
    // After a read error: what was read of the open satellite, system and module stays in
    // the tree; a device cut short is dropped.
    finishDevice(false);
    finishModule();
    finishSystem();
    finishKorvel();
}

void TreeModel::fromDravinDevice(QString *devModel, TreeItem *deviceItem,
                                 const QStringList *disabledKeys)
{
    if (!dataModel || !deviceItem)
        return;
    const QString address = hexText(deviceItem->mapTag.DevAddress);
    for (DravinPacketRecord *p = dataModel->nextPacketDevModel(devModel, true); p;
         p = dataModel->nextPacketDevModel(devModel, false)) {
        const QString id = hexText(p->PacId);
        const bool command = p->PacType == DravinPacketRecord::COMMAND;
        const QString text =
            (command ? tr("%1-%2 %3") : tr("~%1-%2 %3")).arg(address, id, p->PacName);
        const QString key = (command ? tr("%1-%2") : tr("~%1-%2")).arg(address, id);

        auto *item = new TreeItem(QList<QVariant>(), p, deviceItem);
        item->mapTag = deviceItem->mapTag;
        int mark = 0;
        if (disabledKeys && disabledKeys->contains(key)) {
            mark = -1;
            item->validRxAddress = Qt::Unchecked;
        }
        item->setData({text, p->PacDesc, mark});
        deviceItem->appendChild(item);
    }
}

int TreeModel::toXMLfile(QString *path, bool all)
{
    const QString name = path ? *path : QString();
    QSaveFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        qCritical() << QStringLiteral("Can't create file %1").arg(quotedText(name));
        return -1;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    const bool wrap = rootItem->childCount() != 1;
    if (wrap)
        writer.writeStartElement(QLatin1String(kSatelliteContainer));
    toXMLfileNode(&file, rootItem, QStringLiteral("Korvel"), writer, all);
    if (wrap)
        writer.writeEndElement();
    writer.writeEndDocument();
    if (writer.hasError() || !commitSaveFile(file)) {
        qCritical() << QStringLiteral("Can't create file %1").arg(quotedText(name));
        return -1;
    }
    return 0;
}

void TreeModel::toXMLfileNode(QFileDevice *file, TreeItem *parent, QString level,
                              QXmlStreamWriter &writer, bool all)
{
    if (!parent)
        return;
    QString nextLevel;
    QString prefix;
    if (level == QLatin1String("Korvel")) {
        nextLevel = QStringLiteral("System");
    } else if (level == QLatin1String("System")) {
        nextLevel = QStringLiteral("Module");
        prefix = QStringLiteral("Sys");
    } else if (level == QLatin1String("Module")) {
        nextLevel = QStringLiteral("Device");
        prefix = QStringLiteral("Mod");
    } else if (level != QLatin1String("Device")) {
        return;
    }

    for (TreeItem *child : qAsConst(parent->childItems)) {
        const device_map_tag &tag = child->mapTag;
        // A trace of the nodes written, for debugging only: writing the map is no fault.
        qDebug().noquote() << QStringLiteral("Name %1, Desc %2, Model %3, Desc %4, type %5")
                                  .arg(quotedText(tag.DevName), quotedText(tag.DevDesc),
                                       quotedText(tag.DevModel),
                                       quotedText(child->data(0).toString()),
                                       child->packet ? QStringLiteral("packet")
                                                     : QStringLiteral("map node"));

        if (level == QLatin1String("Device")) {
            if (!all && child->isValidRxAddress() == Qt::Unchecked)
                continue;
            writer.writeStartElement(level);
            writer.writeTextElement(QStringLiteral("DevModel"), tag.DevModel);
            writer.writeTextElement(QStringLiteral("DevName"), tag.DevName);
            writer.writeTextElement(QStringLiteral("DevDesc"), tag.DevDesc);
            writer.writeTextElement(QStringLiteral("DevAddress"),
                                    QString::asprintf("0x%x", tag.DevAddress));
        } else if (level == QLatin1String("Korvel")) {
            writer.writeStartElement(level);
            writer.writeAttributes(child->korvelAttributes);
            writer.writeTextElement(QStringLiteral("KorvelName"), child->korvelName);
            writer.writeTextElement(QStringLiteral("KorvelDesc"), child->data(1).toString());
            writer.writeTextElement(QStringLiteral("CenterAddr"),
                                    QString::asprintf("0x%02x", child->korvelCenterAddr));
        } else {
            writer.writeStartElement(level);
            writer.writeTextElement(prefix + QStringLiteral("Name"), child->data(0).toString());
            writer.writeTextElement(prefix + QStringLiteral("Desc"), child->data(1).toString());
        }
        if (child->childCount() > 0 && !nextLevel.isEmpty())
            toXMLfileNode(file, child, nextLevel, writer, all);
        writer.writeEndElement();
    }
}
