// The widths the table panels give their columns when they are made.

#include "common/dockfixtures.h"

#include "tables/cmdrepeatdock.h"
#include "tables/dravinhistorydock.h"
#include "tables/dravinquedock.h"
#include "tables/dravintableview.h"
#include "tables/editabletablemodel.h"
#include "common/widgettestmain.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QStyleOptionHeader>
#include <QtTest>

#include <memory>

using namespace dockfixtures;

// Builds one of three table panels per data row and checks the width its view has given one
// column. widths_data() names the panel, the column and the expected pixels; widths() makes a
// fresh model and dock for them and reads the dock's view. The Queue and Repeat panels must match
// exactly, while the History may be wider where a header needs the room.
class TestPanelColumns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void widths_data();
    void widths();

private:
    // Owns the tree the models get as a plain pointer, so it has to outlive them; as a member it
    // lasts from one data row to the next.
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

    // Parent of the dock made below, which is destroyed with it when the function ends, also when
    // a check returns early.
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
    // A hidden section reports a width of 0, so this check comes first and names the real cause.
    QVERIFY(!dock->m_pTableView->isColumnHidden(column));
    if (panel != QLatin1String("History")) {
        QCOMPARE(dock->m_pTableView->columnWidth(column), width);
        return;
    }
    // The History's columns are wider where their headers' texts need it (a translation, a
    // larger font), so that no header is clipped.
    QHeaderView *header = dock->m_pTableView->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    const QString text = header->model()->headerData(column, Qt::Horizontal).toString();
    const int needed = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
    // With a margin of 4 and a text 50 pixels wide, needed is 58 and the exact check starts at 66:
    // a width of 180 must be met exactly, one of 60 only has to end up at 58 or more.
    if (width >= needed + 2 * margin)
        QCOMPARE(dock->m_pTableView->columnWidth(column), width);
    else
        QVERIFY2(dock->m_pTableView->columnWidth(column) >= needed, qPrintable(text));
}

DRAVIN_WIDGET_TEST_MAIN(TestPanelColumns)
#include "tst_panelcolumns.moc"
