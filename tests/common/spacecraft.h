#pragma once

// A small spacecraft for tests: a device description file and a satellite map, written into a
// temporary directory of the fixture's own and loaded into a device data model and a map tree.

#include "model/dravindatamodel.h"
#include "common/testsupport.h"
#include "model/treemodel.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A satellite map at base address 0x05 with one system "Bus" of one module "Core", which holds
// `devices` (its <Device> elements, each on a line of its own).
inline QByteArray busMapFile(const QByteArray &devices)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Korvel>\n"
           " <KorvelName>Sat</KorvelName><KorvelDesc>Test satellite</KorvelDesc>\n"
           " <CenterAddr>0x05</CenterAddr>\n"
           " <System><SysName>Bus</SysName><SysDesc>Bus</SysDesc>\n"
           "  <Module><ModName>Core</ModName><ModDesc>Core</ModDesc>\n"
           + devices
           + "  </Module>\n"
             " </System>\n"
             "</Korvel>\n";
}

struct LoadedSpacecraft {
    QTemporaryDir files;  // the two files, kept as long as the models
    std::unique_ptr<DravinDataModel> data;
    std::unique_ptr<TreeModel> tree;

    // Writes "devices.xml" and "map.xml" and loads them; false when a file cannot be written or
    // the device file does not read cleanly.
    bool loadFiles(const QByteArray &deviceXml, const QByteArray &mapXml)
    {
        const QString devices = files.filePath(QStringLiteral("devices.xml"));
        const QString map = files.filePath(QStringLiteral("map.xml"));
        if (!files.isValid() || !writeFile(devices, deviceXml) || !writeFile(map, mapXml))
            return false;
        data.reset(new DravinDataModel);
        QString path = devices;
        if (data->fromXMLFile(&path) != 0)
            return false;
        tree.reset(new TreeModel(data.get(), {map}));
        return true;
    }
};

} // namespace testsupport
