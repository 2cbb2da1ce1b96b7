/*
 * Drives a TreeModel built from a small device set and a map file, and pins its texts, roles,
 * check states, packet lookup and edit signals. init() loads fresh device data and writes the map
 * before a test function or data row runs, makeTree() builds a model on both, and cleanup() drops
 * them again. Most checks find a row by its display text with findRow(), or compare the whole tree
 * as indented lines from dump(). Item details that the model's roles don't carry are read from the
 * TreeItem behind an index.
 */
#include "common/qtmessages.h"
#include "treefixtures.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace treefixtures;
using testsupport::writeFile;

namespace {

// Relies on the model keeping the TreeItem pointer inside its indexes, so pass indexes of the
// TreeModel itself and not those of a proxy. An invalid index gives null.
TreeItem *itemOf(const QModelIndex &index)
{
    return static_cast<TreeItem *>(index.internalPointer());
}

} // namespace

class TestTreeModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemTextsAndRoles();
    void findDevMsg_data();
    void findDevMsg();
    void laterDeviceAtOneAddressWinsAndValuesCarryOver();
    void checkingModuleOffReachesEveryDescendant();
    void setDataOnlyForCheckStateOfColumnZero();
    void disabledPacketKeys();
    void deviceFilter_data();
    void deviceFilter();
    void editRequests();
    void packetItemsOwnTheirCopy();

private:
    // A null argument means no disabled keys or no device filter. The tree gets the raw pointers,
    // so callers pass lists that live as long as the tree does.
    std::unique_ptr<TreeModel> makeTree(const QStringList *disabled = nullptr,
                                        const QList<int> *filter = nullptr);

    // Trees get this as a raw pointer. The test functions hold their trees in locals, which are
    // gone before cleanup() resets the data.
    std::unique_ptr<DravinDataModel> m_data;
    // The diagnostics of the test function so far (see QtMessages::tagged).
    QStringList diagnostics() const { return m_messages->tagged(); }

    std::unique_ptr<QtMessages> m_messages;
};

void TestTreeModel::init()
{
    // Comes first so that diagnostics from loading the devices are collected as well.
    m_messages.reset(new QtMessages);
    m_data.reset(new DravinDataModel);
    // A failure here makes QtTest skip the test function, so the tests can rely on loaded devices.
    QVERIFY(loadDevices(*m_data));
    QVERIFY(writeFile(QStringLiteral("map.xml"), mapFile()));
}

void TestTreeModel::cleanup()
{
    // Reverse order of init(): the message collector outlives the data and still catches what its
    // destruction may report.
    m_data.reset();
    m_messages.reset();
}

std::unique_ptr<TreeModel> TestTreeModel::makeTree(const QStringList *disabled,
                                                   const QList<int> *filter)
{
    return std::unique_ptr<TreeModel>(
        new TreeModel(m_data.get(), {QStringLiteral("map.xml")}, disabled, filter));
}

void TestTreeModel::itemTextsAndRoles()
{
    auto tree = makeTree();
    // Passing the joined diagnostics as the failure text shows what the loader complained about,
    // not just that the list wasn't empty.
    QVERIFY2(diagnostics().isEmpty(), qPrintable(diagnostics().join('\n')));
    QCOMPARE(dump(*tree), mapFileDump());
    QCOMPARE(tree->getDataModel(), m_data.get());
    QVERIFY(!tree->filterUnknown);

    const QModelIndex sat = tree->index(0, 0);
    // The model has one column, so the satellite's description and base address are read from the
    // item directly: data(1) is the description, data(2) the address as text.
    QCOMPARE(itemOf(sat)->data(1).toString(), QStringLiteral("First satellite"));
    QCOMPARE(itemOf(sat)->data(2).toString(), QStringLiteral("5"));
    QCOMPARE(tree->flags(sat), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    const QModelIndex device = findRow(*tree, QStringLiteral("1A Battery (EPS)"));
    QCOMPARE(tree->data(device, Qt::ToolTipRole).toString(), QStringLiteral("Battery controller"));
    const TreeItem *deviceItem = itemOf(device);
    // A null packet is what tells a device item from a packet item; the edit slots tested below
    // depend on that difference.
    QVERIFY(!deviceItem->packet);
    // The tag gathers values from several levels of the map: 5 comes from the satellite, 0x1A from
    // the device itself.
    QCOMPARE(deviceItem->mapTag.CenterAddr, 5u);
    QCOMPARE(deviceItem->mapTag.DevAddress, 0x1au);
    QCOMPARE(deviceItem->mapTag.DevName, QStringLiteral("Battery"));
    QCOMPARE(deviceItem->mapTag.DevModel, QStringLiteral("EPS"));
    // Index equality covers row, column, internal pointer and model, so parent() must build the
    // same index that a walk down from the root yields.
    QCOMPARE(tree->parent(device), findRow(*tree, QStringLiteral("PDU")));

    const QModelIndex packet = findRow(*tree, QStringLiteral("~1A-10 Telemetry"));
    QCOMPARE(tree->data(packet, Qt::ToolTipRole).toString(), QStringLiteral("Power telemetry"));
    QCOMPARE(tree->data(packet, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(tree->flags(packet), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(tree->rowCount(packet), 0);
    const TreeItem *packetItem = itemOf(packet);
    QVERIFY(packetItem->packet);
    QCOMPARE(packetItem->packet->PacName, QStringLiteral("Telemetry"));
    // A packet item carries its device's tag, so address and description can be read without going
    // up to the parent.
    QCOMPARE(packetItem->mapTag.CenterAddr, 5u);
    QCOMPARE(packetItem->mapTag.DevAddress, 0x1au);
    QCOMPARE(packetItem->mapTag.DevDesc, QStringLiteral("Battery controller"));

    QCOMPARE(tree->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Packets"));
    QVERIFY(!tree->headerData(0, Qt::Vertical).isValid());
    QVERIFY(!tree->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QVERIFY(!tree->index(0, 1).isValid());
    QCOMPARE(tree->columnCount(), 1);
    QCOMPARE(tree->flags(QModelIndex()), Qt::ItemIsEnabled);
    QVERIFY(!tree->data(QModelIndex(), Qt::DisplayRole).isValid());
    // PDU stands earlier in the map, so this answer shows that getModuleItem() does not stay at
    // the first module.
    QCOMPARE(tree->getModuleItem()->data(0).toString(), QStringLiteral("Optics"));
}

void TestTreeModel::findDevMsg_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("text");   // empty: nothing found

    QTest::newRow("telemetry") << 0x1au << 0x10u << "~1A-10 Telemetry";
    // The EPS device has two packets with id 0x2B, the command SetMode and the telemetry ModeAck.
    // The lookup takes no direction and answers the earlier child.
    QTest::newRow("same id, first in child order") << 0x1au << 0x2bu << "1A-2B SetMode";
    QTest::newRow("other device") << 0x20u << 6u << "~20-6 Image";
    // Id 6 exists under 0x20, so a lookup that ignored the address would find Image here.
    QTest::newRow("id of another device") << 0x1au << 6u << "";
    QTest::newRow("unknown device") << 0x77u << 0x10u << "";
    QTest::newRow("device without packets") << 0x21u << 0u << "";
}

void TestTreeModel::findDevMsg()
{
    QFETCH(quint32, address);
    QFETCH(quint32, id);
    QFETCH(QString, text);
    auto tree = makeTree();
    const TreeItem *item = tree->findDevMsg(address, id);
    // Returning here keeps the checks below from dereferencing the null item.
    if (text.isEmpty()) {
        QVERIFY(!item);
        return;
    }
    QVERIFY(item);
    QCOMPARE(item->data(0).toString(), text);
    QCOMPARE(item->mapTag.DevAddress, address);
    QCOMPARE(item->packet->PacId, id);
}

void TestTreeModel::laterDeviceAtOneAddressWinsAndValuesCarryOver()
{
    // The second device names only its model: name, description and address carry over.
    QVERIFY(writeFile(QStringLiteral("twice.xml"),
                      "<Korvel><KorvelName>S</KorvelName><CenterAddr>7</CenterAddr>"
                      "<System><SysName>Sys</SysName><Module><ModName>M</ModName>"
                      "<Device><DevModel>EPS</DevModel><DevName>First</DevName>"
                      "<DevDesc>D</DevDesc><DevAddress>0x1A</DevAddress></Device>"
                      "<Device><DevModel>CAM</DevModel></Device>"
                      "</Module></System></Korvel>"));
    TreeModel tree(m_data.get(), {QStringLiteral("twice.xml")});
    // Both devices get a row under 0x1A, the second with the carried-over name First but with the
    // packets of CAM.
    QCOMPARE(dump(tree), QStringList({"S (Base address 7)", "  Sys", "    M",
                                      "      1A First (EPS)", "        1A-2B SetMode",
                                      "        ~1A-10 Telemetry", "        1A-1 Reset",
                                      "        ~1A-2B ModeAck", "      1A First (CAM)",
                                      "        1A-5 Shoot", "        ~1A-6 Image"}));
    // Telemetry 0x10 is still shown under the first device, yet the address now leads to the
    // second one, which has only ids 5 and 6.
    QVERIFY(!tree.findDevMsg(0x1a, 0x10));
    const TreeItem *shoot = tree.findDevMsg(0x1a, 5);
    QVERIFY(shoot);
    QCOMPARE(shoot->mapTag.DevDesc, QStringLiteral("D"));
    QCOMPARE(shoot->mapTag.CenterAddr, 7u);
}

void TestTreeModel::checkingModuleOffReachesEveryDescendant()
{
    auto tree = makeTree();
    const QModelIndex module = findRow(*tree, QStringLiteral("Optics"));
    QSignalSpy aboutToChange(tree.get(), &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changed(tree.get(), &QAbstractItemModel::layoutChanged);
    QSignalSpy dataChanged(tree.get(), &QAbstractItemModel::dataChanged);

    QVERIFY(tree->setData(module, int(Qt::Unchecked), Qt::CheckStateRole));
    // Five rows change state, but the branch is announced by one pair of layout signals and no
    // dataChanged. Views and proxies therefore have to react to the layout signals.
    QCOMPARE(aboutToChange.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(dataChanged.count(), 0);

    for (const char *text : {"Optics", "20 Camera (CAM)", "20-5 Shoot", "~20-6 Image",
                             "21 Spare (EMPTY)"}) {
        const QModelIndex index = findRow(*tree, QLatin1String(text));
        QCOMPARE(tree->data(index, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }
    // The state travels downwards only: Payload, the parent of Optics, stays checked, and so does
    // the other branch.
    for (const char *text : {"Payload", "PDU", "1A Battery (EPS)", "1A-1 Reset"}) {
        const QModelIndex index = findRow(*tree, QLatin1String(text));
        QCOMPARE(tree->data(index, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
    // The item found by address and id must report the same state that the model shows for its
    // row.
    QCOMPARE(tree->findDevMsg(0x20, 5)->isValidRxAddress(), Qt::Unchecked);

    // Setting the state it already has still answers true and announces the layout change.
    QVERIFY(tree->setData(module, int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(changed.count(), 2);
}

void TestTreeModel::setDataOnlyForCheckStateOfColumnZero()
{
    auto tree = makeTree();
    const QModelIndex device = findRow(*tree, QStringLiteral("20 Camera (CAM)"));
    QSignalSpy changed(tree.get(), &QAbstractItemModel::layoutChanged);
    // Three refusals: a text edit, a check value under the wrong role, and an invalid index. Each
    // answers false and must not emit a layout change.
    QVERIFY(!tree->setData(device, QStringLiteral("x"), Qt::EditRole));
    QVERIFY(!tree->setData(device, int(Qt::Unchecked), Qt::DisplayRole));
    QVERIFY(!tree->setData(QModelIndex(), int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(tree->data(device, Qt::DisplayRole).toString(), QStringLiteral("20 Camera (CAM)"));
    QCOMPARE(tree->data(device, Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

void TestTreeModel::disabledPacketKeys()
{
    // Keys are compared exactly: the lower-case key disables nothing.
    const QStringList disabled{QStringLiteral("1A-2B"), QStringLiteral("~20-6"),
                               QStringLiteral("1a-1")};
    // A key is the packet's display text up to the space, including the "~" of telemetry. "1A-2B"
    // thus disables the command SetMode and leaves the telemetry "~1A-2B" alone.
    auto tree = makeTree(&disabled);
    // Disabling removes no rows and alters no texts; it shows only in the flags and the check
    // state.
    QCOMPARE(dump(*tree), mapFileDump());

    const QModelIndex setMode = findRow(*tree, QStringLiteral("1A-2B SetMode"));
    QCOMPARE(tree->flags(setMode), Qt::NoItemFlags);
    QCOMPARE(tree->data(setMode, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    const QModelIndex image = findRow(*tree, QStringLiteral("~20-6 Image"));
    QCOMPARE(tree->flags(image), Qt::NoItemFlags);

    // ModeAck shares its id with a disabled command, Reset would be hit if case were ignored, and
    // Shoot is a sibling of the disabled Image.
    for (const char *text : {"~1A-2B ModeAck", "1A-1 Reset", "20-5 Shoot"}) {
        const QModelIndex index = findRow(*tree, QLatin1String(text));
        QCOMPARE(tree->flags(index),
                 Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QCOMPARE(tree->data(index, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
}

void TestTreeModel::deviceFilter_data()
{
    QTest::addColumn<QList<int>>("filter");
    QTest::addColumn<QStringList>("devices");

    QTest::newRow("empty filter loads all")
        << QList<int>() << QStringList({"1A Battery (EPS)", "20 Camera (CAM)", "21 Spare (EMPTY)"});
    QTest::newRow("one address") << QList<int>({0x20}) << QStringList({"20 Camera (CAM)"});
    // A filter that matches nothing differs from an empty one: it leaves no device at all.
    QTest::newRow("unknown address") << QList<int>({0x99}) << QStringList();
}

void TestTreeModel::deviceFilter()
{
    QFETCH(QList<int>, filter);
    QFETCH(QStringList, devices);
    auto tree = makeTree(nullptr, &filter);

    QStringList shown;
    const QStringList all = dump(*tree);
    for (const QString &line : all) {
        // dump() indents by two spaces per level and devices sit at level three. "      20 Camera
        // (CAM)" with six spaces passes, while "        20-5 Shoot" with eight is a packet and is
        // left out.
        if (line.startsWith(QLatin1String("      ")) && !line.startsWith(QLatin1String("        ")))
            shown << line.trimmed();
    }
    QCOMPARE(shown, devices);
    // A filtered device must be missing from the lookup too. With the filter {0x20}, both sides
    // are false for 0x1A and true for 0x20.
    QCOMPARE(tree->findDevMsg(0x1a, 1) != nullptr, devices.contains("1A Battery (EPS)"));
    QCOMPARE(tree->findDevMsg(0x20, 5) != nullptr, devices.contains("20 Camera (CAM)"));
    // Systems and modules stay whatever the filter leaves of their devices.
    QCOMPARE(all.count(QStringLiteral("    Optics")), 1);
}

void TestTreeModel::editRequests()
{
    auto tree = makeTree();
    QSignalSpy spy(tree.get(), &TreeModel::signalNewCmdPacketTreeItemEdit);
    const QModelIndex packet = findRow(*tree, QStringLiteral("20-5 Shoot"));
    const QModelIndex device = findRow(*tree, QStringLiteral("20 Camera (CAM)"));

    // An empty selection, a device and an invalid index hold no packet to edit, so these four
    // calls must stay silent.
    tree->slotNewCmdPacketEditFromSel(QItemSelection(), QItemSelection());
    tree->slotNewCmdPacketEditFromSel(QItemSelection(device, device), QItemSelection());
    tree->slotNewCmdPacketEdit(device);
    tree->slotNewCmdPacketEdit(QModelIndex());
    QCOMPARE(spy.count(), 0);

    // The first argument holds the newly selected rows and decides; the deselected device in the
    // second must not suppress the signal.
    tree->slotNewCmdPacketEditFromSel(QItemSelection(packet, packet), QItemSelection(device, device));
    tree->slotNewCmdPacketEdit(packet);
    QCOMPARE(spy.count(), 2);
    // qAsConst keeps the loop from detaching the spy's list. The signal has to carry the tree's
    // own item, hence the pointer comparison.
    for (const QList<QVariant> &args : qAsConst(spy))
        QCOMPARE(args.at(0).value<TreeItem *>(), itemOf(packet));
}

void TestTreeModel::packetItemsOwnTheirCopy()
{
    auto tree = makeTree();
    TreeItem *item = tree->findDevMsg(0x1a, 0x2b);
    QVERIFY(item);
    // The name check on the next line ensures that record 1 really is SetMode before the copy is
    // compared with it.
    const DravinPacketRecord *original = m_data->packets.value(1);
    QCOMPARE(original->PacName, QStringLiteral("SetMode"));
    QVERIFY(item->packet.data() != original);
    QCOMPARE(item->packet->fields.size(), 1);
    // The copy goes down to the fields: sharing the field objects would tie the item to the loaded
    // data.
    QVERIFY(item->packet->fields.value(0) != original->fields.value(0));

    // A record holding the copy keeps it alive after the tree is gone.
    QSharedPointer<DravinPacketRecord> held = item->packet;
    // Changes the loaded record after the tree was built; the held copy must keep the old name.
    m_data->packets.value(1)->PacName = QStringLiteral("Changed");
    QCOMPARE(held->PacName, QStringLiteral("SetMode"));
    // From here on item dangles, and only the shared pointer may be used.
    tree.reset();
    QCOMPARE(held->fields.value(0)->FldName, QStringLiteral("mode"));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTreeModel)
#include "tst_treemodel.moc"
