/*
 * Clicks one key per data row into a line edit while a KeyPressEater filters the application's
 * events, then checks the text that got through and the number of signalKeyRepeatLast emissions.
 */
#include "common/guitestsupport.h"
#include "app/frame/keypresseater.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestKeyPressEater : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void backquoteIsSwallowed_data();
    void backquoteIsSwallowed();
};

void TestKeyPressEater::initTestCase()
{
    testsupport::keepScreensReachable();
}

void TestKeyPressEater::backquoteIsSwallowed_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("emitted");

    QTest::newRow("backquote") << int(Qt::Key_QuoteLeft) << int(Qt::NoModifier) << "" << 1;
    // Shift must change nothing: the key still leaves no text and signals once.
    QTest::newRow("shift backquote") << int(Qt::Key_QuoteLeft) << int(Qt::ShiftModifier) << ""
                                     << 1;
    QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << "a" << 0;
    QTest::newRow("quote") << int(Qt::Key_Apostrophe) << int(Qt::NoModifier) << "'" << 0;
}

void TestKeyPressEater::backquoteIsSwallowed()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(int, emitted);

    KeyPressEater eater;
    // On the application object the filter runs before the line edit gets the event, so a
    // swallowed key leaves the text empty.
    qApp->installEventFilter(&eater);
    QSignalSpy spy(&eater, &KeyPressEater::signalKeyRepeatLast);

    QLineEdit edit;
    edit.show();
    // Press and release are both delivered before this returns, so a count of 1 also shows that
    // the release emits nothing more.
    QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(edit.text(), typed);
    QCOMPARE(spy.count(), emitted);
    qApp->removeEventFilter(&eater);
}

QTEST_MAIN(TestKeyPressEater)
#include "tst_keypresseater.moc"
