/*
 * Checks the hex dock against texts written out by hand: records go in through
 * slotUpdateFromTableRecord(), then the title of the message box and the plain text of the edit
 * are read back. A dump line holds up to 16 bytes in a field 49 columns wide, and in format 1 a
 * text column follows it. dump() runs once for each row of dump_data(); the other tests cover what
 * lasts between records, such as the format and the last text.
 */
#include "tables/dravinhexdock.h"
#include "model/dravintablerecord.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QGroupBox>
#include <QTextEdit>
#include <QtTest>

namespace {

// Laid out like the dump lines: 23 columns, 3 between the groups and 23 more make 49, then 3
// spaces before the text column.
const QString kHeader =
    QStringLiteral("00|01|02|03|04|05|06|07| |08|09|0A|0B|0C|0D|0E|0F   01234567 89ABCDEF\n");

QSharedPointer<DravinTableRecord> record(quint16 id, quint16 src, quint16 dst, quint16 len,
                                        const QByteArray &bytes)
{
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord);
    rec->message.msgId = id;
    rec->message.source = src;
    rec->message.destination = dst;
    rec->message.length = len;
    rec->dataBytes = bytes;
    return rec;
}

} // namespace

class TestDravinHexDock : public QObject
{
    Q_OBJECT
private slots:
    void dump_data();
    void dump();
    void titleShowsHeadLength();
    void formatAppliesToNextRecord();
    void nullRecordIgnored();
    void widgetsAndIcon();
};

void TestDravinHexDock::dump_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");

    // Short lines are filled with spaces to keep the text column aligned: "41 42" takes 5 columns,
    // and 44 spaces bring it to 49. Format 0 keeps these spaces although no text follows.
    const QString twoBytes = QStringLiteral("41 42") + QString(44, QLatin1Char(' '));
    QCOMPARE(twoBytes.size(), 49);
    QTest::newRow("2 bytes, format 0") << QByteArray::fromHex("4142") << 0 << twoBytes + "\n";
    QTest::newRow("2 bytes, format 1") << QByteArray::fromHex("4142") << 1
                                       << kHeader + twoBytes + "   AB\n";

    // The 17th byte forces a second line. In format 1 a space follows the second group of eight
    // characters too, so the full line ends with one; in format 0 it ends right after 3f.
    const QByteArray seventeen = QByteArray::fromHex("303132333435363738393a3b3c3d3e3f41");
    QTest::newRow("17 bytes, format 1")
        << seventeen << 1
        << kHeader
               + "30 31 32 33 34 35 36 37   38 39 3a 3b 3c 3d 3e 3f   01234567 89:;<=>? \n"
               + "41" + QString(47, QLatin1Char(' ')) + "   A\n";
    QTest::newRow("17 bytes, format 0")
        << seventeen << 0
        << QStringLiteral("30 31 32 33 34 35 36 37   38 39 3a 3b 3c 3d 3e 3f\n") + "41"
               + QString(47, QLatin1Char(' ')) + "\n";
    // 00, 1f, 80 and ff become dots, while 20 and 7f go into the text column unchanged.
    QTest::newRow("unprintable bytes")
        << QByteArray::fromHex("001f80ff207f") << 1
        << kHeader + "00 1f 80 ff 20 7f" + QString(32, QLatin1Char(' ')) + "   .... \x7f\n";
    QTest::newRow("no data, format 0") << QByteArray() << 0 << QString();
    QTest::newRow("no data, format 1") << QByteArray() << 1 << kHeader;
}

void TestDravinHexDock::dump()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QString, text);

    DravinHexDockWidget dock(QStringLiteral("Hex View"));
    dock.m_hexDisplayFormat = format;
    dock.slotUpdateFromTableRecord(record(0x10, 0x1A, 0x05, quint16(bytes.size()), bytes));
    QCOMPARE(dock.m_pHexText->toPlainText(), text);

}

void TestDravinHexDock::titleShowsHeadLength()
{
    DravinHexDockWidget dock(QStringLiteral("Hex View"));
    QCOMPARE(dock.m_pMessageBox->title(), QStringLiteral("Message"));
    // The head says 8 bytes but only 4 are given: the title takes the length from the head, the
    // dump shows the bytes that are there.
    dock.slotUpdateFromTableRecord(record(0xF030, 0x5, 0x1AB, 8, QByteArray::fromHex("01020304")));
    QCOMPARE(dock.m_pMessageBox->title(),
             QStringLiteral("Message 0xF030 from 0x5 to 0x1AB, len = 8"));
    QCOMPARE(dock.m_pHexText->toPlainText(),
             QStringLiteral("01 02 03 04") + QString(38, QLatin1Char(' ')) + "\n");
}

void TestDravinHexDock::formatAppliesToNextRecord()
{
    DravinHexDockWidget dock(QStringLiteral("Hex View"));
    dock.slotUpdateFromTableRecord(record(1, 2, 3, 2, QByteArray::fromHex("4142")));
    const QString before = dock.m_pHexText->toPlainText();
    // A new format redraws nothing by itself; the old text stays until the next record.
    dock.m_hexDisplayFormat = 1;
    QCOMPARE(dock.m_pHexText->toPlainText(), before);
    dock.slotUpdateFromTableRecord(record(1, 2, 3, 2, QByteArray::fromHex("4142")));
    QVERIFY(dock.m_pHexText->toPlainText().startsWith(kHeader));
    QVERIFY(dock.m_pHexText->toPlainText().endsWith(QStringLiteral("   AB\n")));
}

void TestDravinHexDock::nullRecordIgnored()
{
    DravinHexDockWidget dock(QStringLiteral("Hex View"));
    // A real record goes in first, so that a dock emptied by the null record would differ from the
    // saved title and text.
    dock.slotUpdateFromTableRecord(record(7, 8, 9, 1, QByteArray::fromHex("aa")));
    const QString title = dock.m_pMessageBox->title();
    const QString text = dock.m_pHexText->toPlainText();
    dock.slotUpdateFromTableRecord(QSharedPointer<DravinTableRecord>());
    QCOMPARE(dock.m_pMessageBox->title(), title);
    QCOMPARE(dock.m_pHexText->toPlainText(), text);
}

void TestDravinHexDock::widgetsAndIcon()
{
    {
        DravinHexDockWidget dock(QStringLiteral("Hex View"));
        QCOMPARE(dock.objectName(), QStringLiteral("Hex View"));
        QCOMPARE(dock.widget(), dock.m_pMessageBox);
        QVERIFY(dock.m_pHexText->isReadOnly());
        QCOMPARE(dock.m_pHexText->lineWrapMode(), QTextEdit::NoWrap);
        QCOMPARE(dock.m_pHexText->font().family(), QStringLiteral("Courier"));
        QCOMPARE(dock.m_pHexText->font().pointSize(), 9);
        QCOMPARE(dock.m_hexDisplayFormat, 0);
        QVERIFY(dock.actionShow->icon().isNull());
    }
    // The order matters: the dock built before this call has no icon, the one built after it has.
    QVERIFY(testsupport::copySampleResources());
    DravinHexDockWidget dock(QStringLiteral("Hex View"));
    QVERIFY(!dock.actionShow->icon().isNull());
}

DRAVIN_WIDGET_TEST_MAIN(TestDravinHexDock)
#include "tst_dravinhexdock.moc"
