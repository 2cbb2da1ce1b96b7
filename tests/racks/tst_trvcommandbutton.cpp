/*
 * Exercises the command button of a rack: how its title wraps and sizes it, and how a press plays
 * its queue of records. The tests give the button raw record pointers through setCommandQueue,
 * which adds copies to the queue, and a press then emits commandFromButton with a fresh copy on
 * each tick. Enabling marks the end of a run, so the tests wait for it before they count what was
 * sent. Each test loads its own Rack, and the button is declared after it so that the button is
 * destroyed first.
 */
#include "rackfixtures.h"

#include "racks/trvcommandbutton.h"

#include "common/widgettestmain.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace rackfixtures;

class TestTrvCommandButton : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot with the _data suffix first and then calls the slot of the same name
    // once for each row.
    void layout_data();
    void layout();
    void labelFitsTheButton_data();
    void labelFitsTheButton();
    void hotKeyIsAppendedToTheLabel();
    void pressSendsCopiesOnePerTick();
    void buttonWithoutRecords();
    void queueStopsAtTheFirstNull();
};

void TestTrvCommandButton::layout_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("height");
    // A new button is 100 pixels wide, wider when a line of its label needs it
    // (labelFitsTheButton).
    QTest::addColumn<bool>("fitsInHundred");
    QTest::newRow("one line") << "Boot ON" << "Boot ON" << 24 << true;
    QTest::newRow("twelve") << "123456789012" << "123456789012" << 24 << false;
    QTest::newRow("thirteen") << "123456789012X" << "123456789012\nX" << 48 << false;
    // The first line takes 12 characters, the second 11 and the third the rest: 12 + 11 + 1 = 24.
    // Three lines of 24 pixels make the height of 72.
    QTest::newRow("twenty-four") << "abcdefghijklmnopqrstuvwx" << "abcdefghijkl\nmnopqrstuvw\nx"
                                 << 72 << false;
    QTest::newRow("thirty") << "abcdefghijklmnopqrstuvwxyz0123"
                            << "abcdefghijkl\nmnopqrstuvw\nxyz0123" << 72 << false;
}

void TestTrvCommandButton::layout()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QFETCH(int, height);
    QFETCH(bool, fitsInHundred);
    Rack r;
    QVERIFY(r.load());
    TrvCommandButton button(CommandButtonSettings{title, QStringLiteral("tip"), QString()}, r.rack);
    QCOMPARE(button.objectName(), title);
    QCOMPARE(button.toolTip(), QStringLiteral("tip"));
    // The title is drawn by the label, since a button's own text would not wrap; the button's text
    // therefore has to stay empty or it would show twice.
    QCOMPARE(button.text(), QString());
    QCOMPARE(button.label()->text(), shown);
    QCOMPARE(button.height(), height);
    QCOMPARE(button.minimumHeight(), height);
    QCOMPARE(button.maximumHeight(), height);
    // Beyond 100 pixels the width depends on the font of the machine, so only the lower bound can
    // be checked.
    if (fitsInHundred)
        QCOMPARE(button.width(), 100);
    else
        QVERIFY(button.width() >= 100);
    // With text interaction on, the label would take mouse presses for itself instead of leaving
    // them to the widget it lies on.
    QCOMPARE(button.label()->textInteractionFlags(), Qt::NoTextInteraction);
}

void TestTrvCommandButton::labelFitsTheButton_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("hotKey");
    QTest::addColumn<int>("height");
    // Twelve letters already fill a line, and "(0)" adds three characters. The height of 24 shows
    // that the hot key is not counted when the title is wrapped.
    QTest::newRow("the sample's button with its hot key") << "Housekeeping" << true << 24;
    QTest::newRow("wide letters") << "WWWWWWWWWWWW" << false << 24;
    QTest::newRow("three lines of wide letters, hot key") << QString(30, QLatin1Char('M')) << true
                                                          << 72;
}

// Every line of the label, the hot key included, fits the button; its height stays 24 pixels a
// line.
void TestTrvCommandButton::labelFitsTheButton()
{
    QFETCH(QString, title);
    QFETCH(bool, hotKey);
    QFETCH(int, height);
    Rack r;
    QVERIFY(r.load());
    QVERIFY(r.show());
    TrvCommandButton button(CommandButtonSettings{title, QString(), QString()}, r.rack);
    if (hotKey)
        button.setHotKey(Qt::Key_0);
    button.show();
    QLabel *label = button.label();
    // The label gets its final width only when the layout of the shown button has run, hence the
    // retry. It ends 10 pixels narrower than the button.
    QTRY_COMPARE(label->width(), button.width() - 10);
    QCOMPARE(button.height(), height);
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(),
                 qPrintable(line));
}

void TestTrvCommandButton::hotKeyIsAppendedToTheLabel()
{
    Rack r;
    QVERIFY(r.load());
    TrvCommandButton button(CommandButtonSettings{QStringLiteral("Boot ON"), QString(), QString()},
                            r.rack);
    button.setHotKey(Qt::Key_3);
    QCOMPARE(button.label()->text(), QStringLiteral("Boot ON(3)"));
    // The hot key goes into the label alone; the object name stays the plain title.
    QCOMPARE(button.objectName(), QStringLiteral("Boot ON"));
}

// Three records: three distinct copies in order, one per tick; the button stays disabled until
// the tick after the last, and a press meanwhile starts nothing.
void TestTrvCommandButton::pressSendsCopiesOnePerTick()
{
    Rack r;
    QVERIFY(r.load());
    TrvCommandButton button(CommandButtonSettings{QStringLiteral("Go"), QString(), QString()},
                            r.rack);
    const QList<QSharedPointer<DravinTableRecord>> records{
        command(r.craft.tree.get(), kSetMode), command(r.craft.tree.get(), kReset),
        command(r.craft.tree.get(), kSetMode)};
    // The third record comes from the same command as the first, so its field is changed and the
    // message composed again before the button copies it.
    records.at(2)->fieldValues[0] = 9;
    records.at(2)->composeDravinMessage();
    button.setCommandQueue({records.at(0).data(), records.at(1).data(), records.at(2).data()});
    QCOMPARE(button.commandQueue().size(), 3);

    QList<QSharedPointer<DravinTableRecord>> sent;
    QList<bool> enabledAtSend;
    connect(&button, &TrvCommandButton::commandFromButton, this,
            [&](const QSharedPointer<DravinTableRecord> &rec) {
                sent << rec;
                // Read inside the handler, this is the state at the moment of sending, which a
                // check after the run could not show.
                enabledAtSend << button.isEnabled();
            });
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(!button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);  // disabled: ignored
    QTRY_COMPARE(sent.size(), 3);
    QTRY_VERIFY(button.isEnabled());
    // Counting again once the run is over proves that the second click did not add records of its
    // own.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(enabledAtSend, (QList<bool>{false, false, false}));
    for (int i = 0; i < 3; ++i) {
        // A sent record is neither the caller's object nor the one kept in the queue, yet its text
        // is the same. A receiver can thus change what it gets without altering the next run.
        QVERIFY(sent.at(i).data() != records.at(i).data());
        QVERIFY(sent.at(i) != button.commandQueue().at(i));
        QCOMPARE(sent.at(i)->toStr(), records.at(i)->toStr());
    }
    QVERIFY(sent.at(0) != sent.at(2));

    // A second run sends them all again.
    button.click();
    // The queue is not used up by a run: 3 records from the first press and 3 from this one make
    // 6.
    QTRY_COMPARE(sent.size(), 6);
    QTRY_VERIFY(button.isEnabled());
}

void TestTrvCommandButton::buttonWithoutRecords()
{
    Rack r;
    QVERIFY(r.load());
    TrvCommandButton button(CommandButtonSettings{QStringLiteral("Idle"), QString(), QString()},
                            r.rack);
    QSignalSpy spy(&button, &TrvCommandButton::commandFromButton);
    button.click();
    // An empty queue takes the same path as a full one: the press disables the button and a later
    // tick enables it, with nothing emitted between.
    QVERIFY(!button.isEnabled());
    QTRY_VERIFY(button.isEnabled());
    QCOMPARE(spy.count(), 0);
}

void TestTrvCommandButton::queueStopsAtTheFirstNull()
{
    Rack r;
    QVERIFY(r.load());
    TrvCommandButton button(CommandButtonSettings{QStringLiteral("Go"), QString(), QString()},
                            r.rack);
    const auto first = command(r.craft.tree.get(), kSetMode);
    const auto third = command(r.craft.tree.get(), kReset);
    // The null ends the list, so the record behind it is not queued and the size is 1.
    button.setCommandQueue({first.data(), nullptr, third.data()});
    QCOMPARE(button.commandQueue().size(), 1);
    QVERIFY(button.commandQueue().first().data() != first.data());
    // A further call adds to the queue rather than replacing it: 1 + 1 = 2.
    button.setCommandQueue({third.data()});
    QCOMPARE(button.commandQueue().size(), 2);
}

DRAVIN_WIDGET_TEST_MAIN(TestTrvCommandButton)
#include "tst_trvcommandbutton.moc"
