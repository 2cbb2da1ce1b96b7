#include "log/dravinlog.h"
#include "logfixtures.h"
#include "common/qtmessages.h"
#include "common/readerpipe.h"
#include "common/widgettestmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <ctime>

using namespace logfixtures;
using recordfixtures::Spacecraft;

namespace {

QByteArray msecs(int h, int m, int s, int ms)
{
    return QByteArray::number(
        QDateTime(QDate(2024, 3, 5), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch());
}

bool appendTo(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

// The data lines of a structured log (its head left out).
QList<QByteArray> dataLines(const QString &path)
{
    QList<QByteArray> lines = linesOf(testsupport::readFile(path));
    return lines.mid(2);
}

} // namespace

class TestLogConverter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void convertsEachNewLineOnce();
    void nothingWhileLoggingOff();
    void liveRegularLogRoundTrip();
    void unreadableLog();
    void logOfAnotherKind_data();
    void logOfAnotherKind();
    void undefinedDirectionConvertedOnce();
    void timeInLocalClockGap();

private:
    QString epsFile(const DravinLog &log) const;
    QString camFile(const DravinLog &log) const;
    Spacecraft m_craft;
};

QString TestLogConverter::epsFile(const DravinLog &log) const
{
    return QFileInfo(log.regularLogPath).absolutePath() + "/EPS_0x1A/History_log_msgID_0x10.ssv";
}

QString TestLogConverter::camFile(const DravinLog &log) const
{
    return QFileInfo(log.regularLogPath).absolutePath() + "/CAM_0x20/History_log_msgID_0x10.ssv";
}

void TestLogConverter::initTestCase()
{
    QVERIFY(m_craft.load());
}

void TestLogConverter::init()
{
    QDir(QStringLiteral("logs")).removeRecursively();
}

void TestLogConverter::convertsEachNewLineOnce()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    QVERIFY(testsupport::writeFile(
        log.regularLogPath,
        QByteArray(regular_log_str_head)
            // Two units with the same message id.
            + "24_03_05 14:07:09.123;5000000000;O;5;1A;  10;4;OK;3412feff\n"
              "24_03_05 14:07:10.000;7;O;5;20;  10;1;ERR;09\n"
              // Damaged and unexplained lines are passed over.
              "24_03_05 14:07:10.500;short\n"
              "24_03_05 14:07:11.000;8;I;1A;5;  77;1;;00\n"
              "24_03_05 14:07:11.000;9;I;1A;5;  10;3;;0a0d0a\n"
              // Line-break bytes in the data survive.
              "24_03_05 14:07:12.000;10;I;1A;5;  10;4;RXOK;0a0d0a0d\n"));

    log.startLogsConverter();
    QCOMPARE(filesBelow(QFileInfo(log.regularLogPath).path()),
             (QStringList{"CAM_0x20/History_log_msgID_0x10.ssv",
                          "EPS_0x1A/History_log_msgID_0x10.ssv",
                          QFileInfo(log.regularLogPath).fileName()}));
    QCOMPARE(dataLines(epsFile(log)),
             (QList<QByteArray>{msecs(14, 7, 9, 123) + ";5000000000;O;0x5;0x1A;4;OK;4660;-2;",
                                msecs(14, 7, 12, 0) + ";10;I;0x1A;0x5;4;RXOK;3338;3338;"}));
    QCOMPARE(dataLines(camFile(log)),
             QList<QByteArray>{msecs(14, 7, 10, 0) + ";7;O;0x5;0x20;1;ERR;9;"});

    // A second run finds nothing new.
    const QByteArray eps = testsupport::readFile(epsFile(log));
    const QByteArray cam = testsupport::readFile(camFile(log));
    log.startLogsConverter();
    QCOMPARE(testsupport::readFile(epsFile(log)), eps);
    QCOMPARE(testsupport::readFile(camFile(log)), cam);

    // Lines logged since are taken by the next run.
    QVERIFY(appendTo(log.regularLogPath, "24_03_05 14:08:00.000;11;O;5;20;  10;1;OK;0a\n"));
    log.startLogsConverter();
    QCOMPARE(testsupport::readFile(epsFile(log)), eps);
    QCOMPARE(dataLines(camFile(log)).size(), 2);
    QCOMPARE(dataLines(camFile(log)).last(), msecs(14, 8, 0, 0) + ";11;O;0x5;0x20;1;OK;10;");
}

void TestLogConverter::nothingWhileLoggingOff()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    QVERIFY(testsupport::writeFile(log.regularLogPath,
                                   QByteArray(regular_log_str_head)
                                       + "24_03_05 14:07:10.000;7;O;5;20;  10;1;ERR;09\n"));
    log.loggingEnabled = false;
    log.startLogsConverter();
    QVERIFY(!QFile::exists(camFile(log)));

    // The lines were not used up.
    log.loggingEnabled = true;
    log.startLogsConverter();
    QCOMPARE(dataLines(camFile(log)).size(), 1);
}

void TestLogConverter::liveRegularLogRoundTrip()
{
    // Structured logs off while sending; converted afterwards.
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    Record sent = sentRecord(m_craft.tree.get(), 0x1A, 0x2B, DravinTableRecord::SENTOK);
    sent->stamp = 42;
    log.slotAddDravinToRegularLog(sent);
    log.slotAddDravinToStructuredLog(sent);
    const QString path = log.structuredLogPath(*sent);
    QVERIFY(!QFile::exists(path));

    log.startLogsConverter();
    const QList<QByteArray> lines = dataLines(path);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.at(0).endsWith(";42;O;0x5;0x1A;3;OK;3;4660;"), lines.at(0));
    // The time is the one the regular line was written with.
    const qint64 written = lines.at(0).left(lines.at(0).indexOf(';')).toLongLong();
    QVERIFY(qAbs(written - QDateTime::currentMSecsSinceEpoch()) < 60000);

    // The live structured log goes on after the conversion was switched back off.
    log.slotAddDravinToStructuredLog(sent);
    QCOMPARE(dataLines(path).size(), 1);
}

void TestLogConverter::unreadableLog()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    QtMessages capture;
    log.startLogsConverter();
    QCOMPARE(capture.countContaining(QtCriticalMsg,
                                     "DravinLog: Can't open log file on reading: "),
             1);

    // Nothing was counted: a log that appears later is converted from its start.
    QVERIFY(testsupport::writeFile(log.regularLogPath,
                                   QByteArray(regular_log_str_head)
                                       + "24_03_05 14:07:10.000;7;O;5;20;  10;1;ERR;09\n"));
    log.startLogsConverter();
    QCOMPARE(dataLines(camFile(log)).size(), 1);
}

void TestLogConverter::logOfAnotherKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "named pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
}

// Only a regular file is converted: nothing holds the conversion, the reason is said.
void TestLogConverter::logOfAnotherKind()
{
    QFETCH(QString, kind);
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    std::unique_ptr<ReaderPipe> pipe;
    QVERIFY(putOtherKind(kind, log.regularLogPath, &pipe));
    QtMessages capture;
    log.startLogsConverter();
    QVERIFY2(!pipe || !pipe->released(), "the conversion was held in open()");
    QCOMPARE(capture.texts(QtCriticalMsg),
             QStringList(QStringLiteral("DravinLog: Can't open log file on reading: %1. Not a "
                                        "regular file.")
                             .arg(log.regularLogPath)));
}

void TestLogConverter::undefinedDirectionConvertedOnce()
{
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    // An undefined direction files the line under the address 0x0 only, beside an outgoing
    // line of the same message that is filed under its device.
    QVERIFY(testsupport::writeFile(log.regularLogPath,
                                   QByteArray(regular_log_str_head)
                                       + "24_03_05 14:07:10.000;7;U;5;20;  10;1;ERR;09\n"
                                         "24_03_05 14:07:11.000;8;O;5;20;  10;1;OK;0a\n"));
    log.startLogsConverter();
    // The undefined line takes the direction its addresses give, and keeps its status word.
    QCOMPARE(dataLines(camFile(log)),
             (QList<QByteArray>{msecs(14, 7, 10, 0) + ";7;O;0x5;0x20;1;ERR;9;",
                                msecs(14, 7, 11, 0) + ";8;O;0x5;0x20;1;OK;10;"}));
}

void TestLogConverter::timeInLocalClockGap()
{
    // 02:30 on 2024-03-31 does not exist on a Berlin clock; the log's times are UTC anyway.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    DravinLog log(m_craft.tree.get(), QString(), false, true, 0);
    QVERIFY(testsupport::writeFile(log.regularLogPath,
                                   QByteArray(regular_log_str_head)
                                       + "24_03_31 02:30:00.250;7;O;5;20;  10;1;OK;09\n"));
    log.startLogsConverter();
    qputenv("TZ", zone);
    tzset();
    const qint64 expected =
        QDateTime(QDate(2024, 3, 31), QTime(2, 30, 0, 250), Qt::UTC).toMSecsSinceEpoch();
    QCOMPARE(dataLines(camFile(log)),
             QList<QByteArray>{QByteArray::number(expected) + ";7;O;0x5;0x20;1;OK;9;"});
}

DRAVIN_WIDGET_TEST_MAIN(TestLogConverter)
#include "tst_logconverter.moc"
