/*
 * Feeds a read-only text widget, which watches one field of one message, with hand-made records
 * and checks the text it shows. Each test builds a rack and a watch on a tree item, passes records
 * from from() to slotNewData() and compares text(). A record counts when its device, its message
 * and its field all match the watch; otherwise the text stays as it was. The tree comes from
 * m_craft, which init() loads before the test body runs. QtMessages records the log output, so a
 * test can also tell a silent refusal from a reported one.
 */
#include "racks/instrumentrackdock.h"
#include "racks/trvfieldview.h"

#include "common/editorfixtures.h"

#include "model/dravinfieldrecord.h"
#include "common/qtmessages.h"
#include "common/widgettestmain.h"

#include <QtTest>

namespace {

// The device the watched items belong to. A record with another sender, such as 0x33 below, must
// not reach the watch's text.
constexpr quint32 kUnit = 0x1A;
constexpr quint32 kAllTypes = 0x40;
constexpr quint32 kStatus = 0x10;

// A record of the item's message from `source` holding `values`.
QSharedPointer<DravinTableRecord> from(TreeItem *item, quint32 source,
                                       const QMap<quint32, QVariant> &values)
{
    // Binding the record to the item gives it its message description. A record built without an
    // item is reported as an error, as the last test shows.
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord(item));
    rec->sender = source;
    rec->fieldValues = values;
    return rec;
}

} // namespace

class TestTrvFieldView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void display_data();
    void display();
    void recordsThatChangeNothing();
    void burstShowsFirstAtOnceThenLatest();
    void unknownFieldStaysEmpty();
    void recordWithoutDescriptionIsReported();

private:
    editorfixtures::Spacecraft m_craft;
};

void TestTrvFieldView::init()
{
    // Qt Test runs init() before each data row as well as each plain test, and skips the test body
    // when this check fails.
    QVERIFY(m_craft.load());
}

void TestTrvFieldView::display_data()
{
    QTest::addColumn<uint>("field");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("bit set") << 5u << false << QVariant(1) << "Set";
    QTest::newRow("bit unset") << 5u << false << QVariant(0) << "Unset";
    QTest::newRow("uint") << 1u << false << QVariant(42u) << "42";
    // Numbers outside hex are shown with six significant digits, so 1234567 is rounded to
    // 1.23457e+06 and its last digit is lost.
    QTest::newRow("uint, 6 digits") << 1u << false << QVariant(1234567u) << "1.23457e+06";
    QTest::newRow("float") << 2u << false << QVariant(3.14159265) << "3.14159";
    QTest::newRow("small float") << 2u << false << QVariant(0.000123456789) << "0.000123457";
    QTest::newRow("string") << 3u << false << QVariant(QStringLiteral("hello")) << "hello";
    QTest::newRow("hex int") << 0u << true << QVariant(255) << "0xff";
    // The sign stands before the prefix: -5 gives -0x5, not a two's complement pattern.
    QTest::newRow("negative hex int") << 0u << true << QVariant(-5) << "-0x5";
    QTest::newRow("large hex int keeps its value") << 0u << true << QVariant(2000000) << "0x1e8480";
    // Bytes keep their leading zeros: 0a 0b gives 0x0a0b, where a number would give 0xa0b.
    QTest::newRow("hex data shows its bytes")
        << 4u << false << QVariant(QByteArray::fromHex("0a0b")) << "0x0a0b";
    QTest::newRow("time_t shows its own text") << 8u << false << QVariant(1700000123LL)
                                                << "1700000123";
}

void TestTrvFieldView::display()
{
    QFETCH(uint, field);
    QFETCH(bool, hex);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);

    InstrumentRackDockWidget rack(QStringLiteral("R"));
    TreeItem *item = m_craft.packet(kAllTypes);
    // The radix belongs to the item's field description, so it is set before the watch is built
    // and before a record arrives.
    if (hex)
        item->packet->fields.value(field)->radix = DravinFieldRecord::RadixHex;
    TrvFieldView watch(item, field, &rack);
    // Until the first matching record arrives, the widget shows the name of the field.
    QCOMPARE(watch.text(), item->packet->fields.value(field)->FldName);
    QVERIFY(watch.isReadOnly());
    watch.slotNewData(from(item, kUnit, {{field, value}}));
    QCOMPARE(watch.text(), shown);
}

void TestTrvFieldView::recordsThatChangeNothing()
{
    InstrumentRackDockWidget rack(QStringLiteral("R"));
    TreeItem *item = m_craft.packet(kAllTypes);
    TrvFieldView watch(item, 1, &rack);
    watch.slotNewData(from(item, kUnit, {{1, 7}}));
    QCOMPARE(watch.text(), QStringLiteral("7"));

    // Capturing starts after the accepted record, so the count of zero covers just the three
    // refused ones.
    QtMessages messages;
    watch.slotNewData(from(item, 0x33, {{1, 8}}));                     // another device
    watch.slotNewData(from(item, kUnit, {{2, 8.5}}));                  // without the field
    watch.slotNewData(from(m_craft.packet(kStatus), kUnit, {{1, 9}}));  // another message
    QCOMPARE(watch.text(), QStringLiteral("7"));
    QCOMPARE(messages.size(), 0);
}

// A burst lays the text out twice, not once a record: the first value at once, the latest
// once the period has passed; records of other watches in between change nothing.
void TestTrvFieldView::burstShowsFirstAtOnceThenLatest()
{
    InstrumentRackDockWidget rack(QStringLiteral("R"));
    TreeItem *item = m_craft.packet(kAllTypes);
    TrvFieldView watch(item, 1, &rack);
    QStringList shown;
    connect(&watch, &QLineEdit::textChanged, [&shown](const QString &t) { shown << t; });

    for (uint n = 1; n <= 1000; ++n) {
        watch.slotNewData(from(item, kUnit, {{1, n}}));
        watch.slotNewData(from(item, 0x33, {{1, 5000 + n}}));
    }
    // The loop above never returns to the event loop, so no timer can have fired yet and 1 is the
    // sole text shown. QTRY_COMPARE then runs events until the delayed update arrives; the values
    // 2 to 999 are never laid out.
    QCOMPARE(shown, QStringList{QStringLiteral("1")});
    QTRY_COMPARE(watch.text(), QStringLiteral("1000"));
    QCOMPARE(shown, (QStringList{QStringLiteral("1"), QStringLiteral("1000")}));
}

void TestTrvFieldView::unknownFieldStaysEmpty()
{
    InstrumentRackDockWidget rack(QStringLiteral("R"));
    TreeItem *item = m_craft.packet(kAllTypes);
    TrvFieldView watch(item, 77, &rack);
    QCOMPARE(watch.text(), QString());
    // A number the message doesn't have leaves the field pointer null. slotNewData() has to cope
    // with that even when the record carries a value under the same number.
    QVERIFY(!watch.field);
    QtMessages messages;
    watch.slotNewData(from(item, kUnit, {{77, 1}}));
    QCOMPARE(watch.text(), QString());
    QCOMPARE(messages.size(), 0);
}

void TestTrvFieldView::recordWithoutDescriptionIsReported()
{
    InstrumentRackDockWidget rack(QStringLiteral("R"));
    TrvFieldView watch(m_craft.packet(kAllTypes), 1, &rack);
    QtMessages messages;
    // A default-made record has no item to compare with the watch's own; it must lead to exactly
    // one critical message.
    watch.slotNewData(QSharedPointer<DravinTableRecord>(new DravinTableRecord));
    QCOMPARE(messages.texts(QtCriticalMsg),
             QStringList{QStringLiteral("Invalid parent packet for current record")});
}

DRAVIN_WIDGET_TEST_MAIN(TestTrvFieldView)
#include "tst_trvfieldview.moc"
