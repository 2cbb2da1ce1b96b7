// The text table file (".que"): message lines with time and notes, read into a table of the
// sample devices.

#include "fuzzsupport.h"
#include "model/dravindatamodel.h"
#include "model/treemodel.h"
#include "tables/dravintablemodel.h"

#include <QDir>

namespace {

DravinDataModel *g_devices = nullptr;
TreeModel *g_tree = nullptr;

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
    g_tree = new TreeModel(g_devices, {fuzz::resourcesDir() + QStringLiteral("/maps/map.xml")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeFile(QStringLiteral("table.que"), fuzz::bytes(data, size)))
        std::abort();
    DravinTableModel table(g_tree);
    table.loadFromFile(QStringLiteral("table.que"));
    table.rowCount();
    return 0;
}
