// The main window's firmware manager: each call opens a new manager with its dialog, working on
// the window's tree and history, with its block-file folder from "tempFileFolder" created.
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "firmware/dravinfwmanager.h"
#include "tables/dravintablemodel.h"
#include "windowfixture.h"

#include <QDialog>
#include <QDir>
#include <QtTest>

// Runs the window's slot once per data row and inspects the manager it leaves among the window's
// children. Each row pairs the settings given to the fixture with the folder the manager must then
// report.
class TestMainWindowFirmware : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opensAManagerWithItsFolder_data();
    void opensAManagerWithItsFolder();
};

void TestMainWindowFirmware::initTestCase()
{
    QVERIFY(testsupport::copySampleResources());
}

void TestMainWindowFirmware::opensAManagerWithItsFolder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("folder");
    // With no override the expected folder comes from the sample configuration, so a change there
    // must be matched here.
    QTest::newRow("sample configuration") << QStringList() << "fwtmp/";
    QTest::newRow("from the command line") << QStringList{"tempFileFolder", "blocks/"}
                                           << "blocks/";
    QTest::newRow("no folder") << QStringList{"tempFileFolder", ""} << "";
}

void TestMainWindowFirmware::opensAManagerWithItsFolder()
{
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    WindowFixture f(args);
    // The slot is looked up by name at run time, so renaming it still compiles and fails here.
    QVERIFY(QMetaObject::invokeMethod(f.window.get(), "slotFWManagerDialog"));
    QList<DravinFWManager *> managers = f.window->findChildren<DravinFWManager *>();
    // A failed comparison returns from the test, so first() never runs on an empty list.
    QCOMPARE(managers.size(), 1);
    DravinFWManager *m = managers.first();
    QCOMPARE(m->tempFileFolder, folder);
    // An empty path makes QDir mean the current directory, which would pass without proving
    // anything.
    if (!folder.isEmpty())
        QVERIFY(QDir(folder).exists());
    QVERIFY(m->dialog()->isVisible());
    QVERIFY(m->dialog()->isModal());

    // The manager hears the window's history.
    QVERIFY(QObject::disconnect(f.window->historyModel().data(),
                                &DravinTableModel::signalIncomingMsg, m,
                                &DravinFWManager::slotIncomingMsgHandle));

    // The disconnect above succeeds only if the connection existed. The first manager is still
    // alive here, so the count reaches 2.
    QVERIFY(QMetaObject::invokeMethod(f.window.get(), "slotFWManagerDialog"));
    QCOMPARE(f.window->findChildren<DravinFWManager *>().size(), 2);
}

DRAVIN_WIDGET_TEST_MAIN(TestMainWindowFirmware)
#include "tst_mainwindow_firmware.moc"
