// The widths the table panels give their columns when they are made.

#include "common/dockfixtures.h"

#include "tables/cmdrepeatdock.h"
#include "tables/dravinhistorydock.h"
#include "tables/dravinquedock.h"
#include "tables/dravintableview.h"
#include "tables/editabletablemodel.h"
#include "common/widgettestmain.h"

#include <QMainWindow>
#include <QtTest>

#include <memory>

using namespace dockfixtures;

class TestPanelColumns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void widths_data();
    void widths();

private:
    recordfixtures::Spacecraft m_craft;
};

void TestPanelColumns::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestPanelColumns::widths_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("width");

    QTest::newRow("History: Created") << "History" << int(DravinTableModel::COL_CREATED) << 180;
    QTest::newRow("History: Receiver") << "History" << int(DravinTableModel::COL_RECEIVER) << 60;
    QTest::newRow("History: Sender") << "History" << int(DravinTableModel::COL_SENDER) << 60;
    QTest::newRow("History: Message") << "History" << int(DravinTableModel::COL_MESSAGE) << 80;
    QTest::newRow("History: Packet") << "History" << int(DravinTableModel::COL_PACKET) << 260;
    QTest::newRow("Queue: Packet") << "Queue" << int(DravinTableModel::COL_PACKET) << 260;
    QTest::newRow("Repeat: Created") << "Repeat" << int(DravinTableModel::COL_CREATED) << 180;
}

void TestPanelColumns::widths()
{
    QFETCH(QString, panel);
    QFETCH(int, column);
    QFETCH(int, width);

    QMainWindow window;
    i_DravinTableWidget *dock = nullptr;
    if (panel == QLatin1String("History")) {
        QSharedPointer<DravinTableModel> model(new ReadOnlyTableModel(m_craft.tree.get()));
        dock = new DravinHistoryDockWidget(QStringLiteral("History"), model, &window);
    } else if (panel == QLatin1String("Queue")) {
        QSharedPointer<DravinTableModel> model(new EditableTableModel(m_craft.tree.get()));
        dock = new DravinQueDockWidget(QStringLiteral("Queue.2"), model, &window);
    } else {
        QSharedPointer<DravinTableModel> model(new ReadOnlyTableModel(m_craft.tree.get()));
        dock = new CmdRepeatDockWidget(QStringLiteral("Repeat command"), model, &window);
    }
    QVERIFY(!dock->m_pTableView->isColumnHidden(column));
    QCOMPARE(dock->m_pTableView->columnWidth(column), width);
}

DRAVIN_WIDGET_TEST_MAIN(TestPanelColumns)
#include "tst_panelcolumns.moc"
