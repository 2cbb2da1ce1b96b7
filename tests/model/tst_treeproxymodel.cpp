/*
 * Puts a TreeProxyModel over a tree built from the same kind of map and checks which rows survive
 * its filter and which selections reach the tree as edit requests. Rows are judged at the leaves:
 * a matching leaf keeps its ancestors visible, and a branch without one disappears. Requests enter
 * with proxy indexes and come out as a signal of the source TreeModel, so the spies listen there.
 * The source tree is rebuilt for each test function or data row.
 */
#include "common/qtmessages.h"
#include "treefixtures.h"
#include "model/treeproxymodel.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

#include <memory>

using namespace treefixtures;
using testsupport::writeFile;

class TestTreeProxyModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filter_data();
    void filter();
    void hideTelemetryWaitsForRefilter();
    void selectionOpensPacketsOnly();
    void otherSourceModel();

private:
    std::unique_ptr<DravinDataModel> m_data;
    // Holds a raw pointer to m_data, so cleanup() has to destroy the tree first.
    std::unique_ptr<TreeModel> m_tree;
    std::unique_ptr<QtMessages> m_quiet;  // keeps the loaders' diagnostics out of the test log
};

void TestTreeProxyModel::init()
{
    m_quiet.reset(new QtMessages);
    m_data.reset(new DravinDataModel);
    QVERIFY(loadDevices(*m_data));
    QVERIFY(writeFile(QStringLiteral("map.xml"), mapFile()));
    m_tree.reset(new TreeModel(m_data.get(), {QStringLiteral("map.xml")}));
    // Several filter rows expect an empty result, which an unloaded map would also give; this
    // makes sure there is something to filter.
    QCOMPARE(m_tree->rowCount(), 1);
}

void TestTreeProxyModel::cleanup()
{
    m_tree.reset();
    m_data.reset();
    m_quiet.reset();
}

void TestTreeProxyModel::filter_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("hideTelemetry");
    QTest::addColumn<QStringList>("shown");

    const QStringList all = mapFileDump();
    QStringList noTelemetry;
    // Telemetry packets are leaves marked by "~", so dropping their lines gives the expected tree
    // without orphaned children.
    for (const QString &line : all) {
        if (!line.contains('~'))
            noTelemetry << line;
    }
    const QStringList resetOnly{"Sat One (Base address 5)", "  Power", "    PDU",
                                "      1A Battery (EPS)", "        1A-1 Reset"};

    QTest::newRow("no filter") << "" << false << all;
    // The device without packets is a leaf without "~" and stays.
    QTest::newRow("telemetry hidden") << "" << true << noTelemetry;
    QTest::newRow("one packet") << "Reset" << false << resetOnly;
    // The anchor matches because the filter sees the bare display text, "~1A-10 Telemetry",
    // without the indentation that dump() adds.
    QTest::newRow("telemetry of both devices") << "^~" << false
        << QStringList({"Sat One (Base address 5)", "  Power", "    PDU", "      1A Battery (EPS)",
                        "        ~1A-10 Telemetry", "        ~1A-2B ModeAck", "  Payload",
                        "    Optics", "      20 Camera (CAM)", "        ~20-6 Image"});
    QTest::newRow("only telemetry matches, hidden") << "Image" << true << QStringList();
    // The text "1A Battery (EPS)" matches, but none of its packets do. A device with packets is
    // not kept for its own name.
    QTest::newRow("device name only") << "Battery" << false << QStringList();
    // An invalid expression matches nothing, so the tree is emptied instead of being shown
    // unfiltered.
    QTest::newRow("invalid expression") << "(" << false << QStringList();
    QTest::newRow("invalid expression, telemetry hidden") << "(" << true << QStringList();
}

void TestTreeProxyModel::filter()
{
    QFETCH(QString, pattern);
    QFETCH(bool, hideTelemetry);
    QFETCH(QStringList, shown);

    TreeProxyModel proxy;
    proxy.setSourceModel(m_tree.get());
    proxy.hideTelemetry = hideTelemetry;
    proxy.setFilterRegExp(pattern);
    // Assigning hideTelemetry triggers no filtering by itself; invalidate() makes the proxy apply
    // the flag and the pattern together.
    proxy.invalidate();
    QCOMPARE(dump(proxy), shown);
}

void TestTreeProxyModel::hideTelemetryWaitsForRefilter()
{
    TreeProxyModel proxy(m_tree.get());
    // This dump also makes the proxy build its row mapping, which happens lazily. Without it the
    // next dump would filter for the first time with the flag already set and hide the telemetry.
    QCOMPARE(dump(proxy), mapFileDump());

    proxy.hideTelemetry = true;
    QCOMPARE(dump(proxy), mapFileDump());

    // A check state set through the proxy changes the tree's layout, which re-filters.
    const QModelIndex device = findRow(proxy, QStringLiteral("20 Camera (CAM)"));
    QVERIFY(proxy.setData(device, int(Qt::Unchecked), Qt::CheckStateRole));
    const QStringList shown = dump(proxy);
    QVERIFY(!shown.join('\n').contains('~'));
    // Shoot was just unchecked along with its device and is still listed: the check state has no
    // part in the filter.
    QVERIFY(shown.contains(QStringLiteral("        20-5 Shoot")));
    // Image is hidden in the proxy by now, but the change went to the source tree and reached it
    // there.
    QCOMPARE(m_tree->findDevMsg(0x20, 6)->isValidRxAddress(), Qt::Unchecked);
}

void TestTreeProxyModel::selectionOpensPacketsOnly()
{
    TreeProxyModel proxy(m_tree.get());
    // Leaves the camera with Image as its one visible packet, and Spare as a device without
    // packets.
    proxy.setFilterRegExp(QStringLiteral("Image|Spare"));
    QItemSelectionModel selection(&proxy);
    connect(&selection, &QItemSelectionModel::selectionChanged, &proxy,
            &TreeProxyModel::slotNewCmdPacketEditFromSel);
    QSignalSpy spy(m_tree.get(), &TreeModel::signalNewCmdPacketTreeItemEdit);

    const QModelIndex device = findRow(proxy, QStringLiteral("20 Camera (CAM)"));
    const QModelIndex image = findRow(proxy, QStringLiteral("~20-6 Image"));
    const QModelIndex spare = findRow(proxy, QStringLiteral("21 Spare (EMPTY)"));
    QVERIFY(device.isValid() && image.isValid() && spare.isValid());
    // Shoot has row 0 in the tree, so a proxy row used there unmapped would open the wrong packet.
    QCOMPARE(image.row(), 0);   // second packet of the device in the tree

    selection.select(device, QItemSelectionModel::ClearAndSelect);
    selection.select(spare, QItemSelectionModel::ClearAndSelect);
    // Clearing emits selectionChanged with nothing newly selected, which must open nothing either.
    selection.clearSelection();
    QCOMPARE(spy.count(), 0);

    selection.select(image, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<TreeItem *>(), m_tree->findDevMsg(0x20, 6));

    proxy.slotNewCmdPacketEditFromIndex(device);
    proxy.slotNewCmdPacketEditFromIndex(QModelIndex());
    QCOMPARE(spy.count(), 1);
    // A direct call opens the packet again although it is already selected, where the selection
    // model would report no change.
    proxy.slotNewCmdPacketEditFromIndex(image);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<TreeItem *>(), m_tree->findDevMsg(0x20, 6));
}

void TestTreeProxyModel::otherSourceModel()
{
    // A source that is not a tree model is filtered by its texts and opens nothing.
    QStringListModel list({QStringLiteral("alpha"), QStringLiteral("beta~")});
    TreeProxyModel proxy;
    proxy.setSourceModel(&list);
    proxy.setFilterRegExp(QStringLiteral("b"));
    // "alpha" has no "b". The "~" in "beta~" does no harm, as hideTelemetry is off unless set.
    QCOMPARE(dump(proxy), QStringList({"beta~"}));

    const QModelIndex row = proxy.index(0, 0);
    // There is no TreeItem behind these indexes, so both slots have to return without treating the
    // source as a tree.
    proxy.slotNewCmdPacketEditFromIndex(row);
    proxy.slotNewCmdPacketEditFromSel(QItemSelection(row, row), QItemSelection());
    // The same proxy must work with a tree after the list; row belongs to the old source and is
    // not used again.
    proxy.setSourceModel(m_tree.get());
    proxy.setFilterRegExp(QStringLiteral("SetMode"));
    QCOMPARE(dump(proxy), QStringList({"Sat One (Base address 5)", "  Power", "    PDU",
                                       "      1A Battery (EPS)", "        1A-2B SetMode"}));
}

QTEST_GUILESS_MAIN(TestTreeProxyModel)
#include "tst_treeproxymodel.moc"
