// The satellite map file, read against the sample devices.

#include "fuzzsupport.h"
#include "model/dravindatamodel.h"
#include "model/treemodel.h"

#include <QDir>

namespace {

DravinDataModel *g_devices = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    g_devices = new DravinDataModel;
    const QDir dir(fuzz::resourcesDir() + QStringLiteral("/devices"));
    QStringList paths;
    for (const QString &name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    g_devices->fromXMLFileList(&paths);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeFile(QStringLiteral("map.xml"), fuzz::bytes(data, size)))
        std::abort();
    TreeModel tree(g_devices, {QStringLiteral("map.xml")});
    QString out = QStringLiteral("map-out.xml");
    tree.toXMLfile(&out, true);
    return 0;
}
