// The shipped sample satellite must load cleanly with the program's own readers: every device
// file and the configuration read without errors, and every packet's fields fit its length.
#include "model/dravinconfigdata.h"
#include "model/dravindatamodel.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"

#include <QDir>
#include <QtTest>

class TestSampleResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void configurationLoads();
    void everyDeviceFileLoads();
    void fieldsFitTheirPackets();
};

void TestSampleResources::initTestCase()
{
    QVERIFY(testsupport::copySampleResources());
}

void TestSampleResources::configurationLoads()
{
    DravinConfigData cfg(QStringLiteral("resources/config.xml"));
    QCOMPARE(cfg.fromXMLFile(QStringLiteral("resources/config.xml")), 0);
    QCOMPARE(cfg.getParameter(QStringLiteral("interface")), QStringLiteral("UDP"));
    QVERIFY(cfg.getParameter(QStringLiteral("HistoryDepth")).toUInt() > 0);
    QVERIFY(!cfg.getKorvelMapList().isEmpty());
}

void TestSampleResources::everyDeviceFileLoads()
{
    const QStringList files =
        QDir(QStringLiteral("resources/devices")).entryList({QStringLiteral("*.xml")}, QDir::Files);
    QVERIFY(files.size() >= 3);
    for (const QString &name : files) {
        DravinDataModel model;
        QString path = QStringLiteral("resources/devices/") + name;
        QCOMPARE(model.fromXMLFile(&path), 0);
        QVERIFY2(!model.packets.isEmpty(), qPrintable(name));
    }
}

void TestSampleResources::fieldsFitTheirPackets()
{
    DravinDataModel model;
    model.loadDevXMLs();
    QVERIFY(model.packets.size() >= 20);
    QSet<quint32> types;
    for (DravinPacketRecord *p : qAsConst(model.packets)) {
        for (DravinFieldRecord *f : qAsConst(p->fields)) {
            types.insert(quint32(f->FldType));
            if (f->FldLen == 0) // a variable-length text or file field at the end
                continue;
            QVERIFY2(f->FldOffset + f->FldLen <= p->DataLen * 8,
                     qPrintable(QStringLiteral("%1 0x%2 field %3")
                                    .arg(p->DevModel)
                                    .arg(p->PacId, 0, 16)
                                    .arg(f->FldName)));
        }
    }
    QCOMPARE(types.size(), 9); // every field type appears somewhere in the sample
}

DRAVIN_WIDGET_TEST_MAIN(TestSampleResources)
#include "tst_sampleresources.moc"
