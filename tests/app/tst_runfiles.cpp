// The files of a short headless run, byte for byte: the program on the UDP link on 127.0.0.1
// gets a fixed set of datagrams (reports of several kinds: numbers of every width and sign, a
// float, a double, texts with ";", control characters and Latin-1 letters, hex data, a report
// cut short, one of an unknown message, several in one datagram, bytes that are no message)
// and writes its error log and its structured logs. What it wrote, with the times of day the
// run had put in (checked for their form and range) replaced by placeholders and the working
// directory by "<dir>", must be byte for byte the fixture in tests/app/runfiles/.
//
// RUNFILES_PROGRAM=<path> runs another build of the program; RUNFILES_WRITE=<dir> writes what
// the run gave into <dir> instead of comparing (to make the fixture with a build known good).
#include "common/privatenetwork.h"
#include "programfixture.h"

#include <QDateTime>
#include <QDirIterator>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

namespace {

// A message as it travels: the head (id, source, destination, length; little-endian) and data.
QByteArray wire(quint16 msgId, quint16 source, const QByteArray &data, int length = -1)
{
    const quint16 len = quint16(length < 0 ? data.size() : length);
    QByteArray head(8, '\0');
    const quint16 words[4] = {msgId, source, 0x0001, len};
    for (int i = 0; i < 4; ++i) {
        head[2 * i] = char(words[i] & 0xFF);
        head[2 * i + 1] = char(words[i] >> 8);
    }
    return head + data;
}

// A beacon of the radio (0x20): a sequence number and 32 bytes of text, NUL-padded.
QByteArray beacon(quint16 sequence, const QByteArray &text)
{
    QByteArray data(2, '\0');
    data[0] = char(sequence & 0xFF);
    data[1] = char(sequence >> 8);
    data += text.left(32).leftJustified(32, '\0');
    return wire(0x0382, 0x20, data);
}

// The datagrams of the run, in order; the last one ends it.
QList<QByteArray> datagrams()
{
    QList<QByteArray> out;
    out << housekeepingWire(7400);
    out << wire(0x0181, 0x10, QByteArray(14, char(0xFF)));
    out << wire(0x0181, 0x10, QByteArray(14, '\0'));
    out << beacon(1, "hello;world\x01\tend\\x");
    out << beacon(2, QByteArray("caf\xE9 \xFF\x80\x9F;", 9));
    // The radio's status: a negative RSSI, a float, a time.
    out << wire(0x0381, 0x20,
                QByteArray::fromHex("C5" "00001234" "78563412" "41200000" "FEFFFFFF" "00E1F505"
                                    "03"));
    // The camera's status with a double, and an image chunk of hex data.
    out << wire(0x0481, 0x30,
                QByteArray::fromHex("02" "0A00" "F6FF" "00E1F505" "000000000000F83F" "00100000"));
    QByteArray chunk = QByteArray::fromHex("0700" "00010000");
    for (int i = 0; i < 128; ++i)
        chunk += char(i * 7);
    out << wire(0x0482, 0x30, chunk);
    // Several in one datagram; one cut short; one the map does not know; a wrong length.
    out << housekeepingWire(7401) + housekeepingWire(7402) + housekeepingWire(7403);
    out << housekeepingWire(7404).chopped(3);
    out << wire(0x0999, 0x10, QByteArray::fromHex("0102"));
    out << wire(0x0181, 0x10, QByteArray(15, '\x11'));
    // No message at all: Latin-1 letters, C1 controls and a backslash in the receive line.
    out << QByteArray("\xE9t\xE9 caf\xE9 \xFF\x80\x9F; \\ end\n");
    out << housekeepingWire(7499);
    return out;
}

const QString kHistoryDir = QStringLiteral("hist");

QString fixtureDir()
{
    return testsupport::sourceDir() + QStringLiteral("/tests/app/runfiles");
}

} // namespace

class TestRunFiles : public QObject
{
    Q_OBJECT
private slots:
    void filesOfAShortRun();
};

void TestRunFiles::filesOfAShortRun()
{
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch() - 1000;
    const quint16 port = testsupport::freeUdpPort();
    ProgramRun run;
    if (qEnvironmentVariableIsSet("RUNFILES_PROGRAM"))
        run.setProgram(qEnvironmentVariable("RUNFILES_PROGRAM"));
    QVERIFY(run.start({"DisableGUI", "1", "ErrorLogFile", "err.log", "HistoryLog", kHistoryDir,
                       "EnableStructuredLog", "1", "Interface", "UDP", "UdpHostName",
                       "127.0.0.1", "UdpPortName", QString::number(port)}));
    QVERIFY2(QTest::qWaitFor([&] { return udpPortBound(port); }, 20000), qPrintable(run.output()));

    QUdpSocket peer;
    const QList<QByteArray> all = datagrams();
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(peer.writeDatagram(all.at(i), QHostAddress::LocalHost, port),
                 qint64(all.at(i).size()));
        // One at a time, so that the order of the lines does not hang on the system's queue.
        QVERIFY2(run.waitForText(QStringLiteral("err.log"),
                                 QStringLiteral("Received IPv4 datagram: "), i + 1),
                 qPrintable(run.output()));
    }
    const QString ssv = housekeepingLog(kHistoryDir);
    QVERIFY2(run.waitForText(ssv, QStringLiteral(";7499;")), qPrintable(run.output()));
    const qint64 endMs = QDateTime::currentMSecsSinceEpoch() + 1000;
    run.stop();

    // Every file the run made besides the resources it was given, by path.
    QMap<QString, QByteArray> files;
    const QDir root(QDir::cleanPath(run.path(QStringLiteral("."))));
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = root.relativeFilePath(it.next());
        if (!rel.startsWith(QLatin1String("resources/")))
            files.insert(rel, testsupport::readFile(run.path(rel)));
    }
    QVERIFY2(files.contains(QStringLiteral("err.log")), qPrintable(files.keys().join(' ')));
    QVERIFY(files.contains(ssv));

    // Times of day out, checked first.
    const QByteArray dir = root.absolutePath().toUtf8();
    const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: "),
                                   QRegularExpression::MultilineOption);
    const QRegularExpression started(QStringLiteral("^Application started at (.*)$"),
                                     QRegularExpression::MultilineOption);
    const QRegularExpression head(
        QStringLiteral(" log started at (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpression recordTime(QStringLiteral("^(\\d+);"),
                                        QRegularExpression::MultilineOption);
    QMap<QString, QByteArray> normalised;
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        QString text = QString::fromUtf8(QByteArray(f.value()).replace(dir, "<dir>"));
        QVERIFY2(text.toUtf8() == QByteArray(f.value()).replace(dir, "<dir>"),
                 qPrintable(f.key())); // UTF-8 through and through
        // A line that hangs on the system's limits (a receive buffer cut by net.core.rmem_max)
        // is no part of what the run's input gives.
        text.remove(QRegularExpression(QStringLiteral("^[^\n]*rmem_max[^\n]*\n"),
                                       QRegularExpression::MultilineOption));
        if (f.key().endsWith(QLatin1String(".ssv"))) {
            for (auto m = recordTime.globalMatch(text); m.hasNext();) {
                const qint64 ms = m.next().captured(1).toLongLong();
                QVERIFY2(ms >= startMs && ms <= endMs, qPrintable(f.key()));
            }
            text.replace(recordTime, QStringLiteral("<ms>;"));
            QVERIFY2(head.match(text).hasMatch(), qPrintable(f.key()));
            text.replace(head, QStringLiteral(" log started at <date>"));
        } else {
            for (auto m = started.globalMatch(text); m.hasNext();) {
                const QDateTime at = QDateTime::fromString(m.next().captured(1), Qt::TextDate);
                QVERIFY2(at.isValid(), qPrintable(f.key()));
            }
            text.replace(started, QStringLiteral("Application started at <date>"));
            text.replace(clock, QStringLiteral("<time>: "));
        }
        normalised.insert(f.key(), text.toUtf8());
    }
    normalised.insert(QStringLiteral("files.txt"), (files.keys().join('\n') + '\n').toUtf8());

    const QString write = qEnvironmentVariable("RUNFILES_WRITE");
    for (auto f = normalised.cbegin(); f != normalised.cend(); ++f) {
        const QString name = QString(f.key()).replace('/', QStringLiteral("__"));
        if (!write.isEmpty()) {
            QVERIFY(testsupport::writeFile(write + '/' + name, f.value()));
            continue;
        }
        const QByteArray expected = testsupport::readFile(fixtureDir() + '/' + name);
        QVERIFY2(!expected.isEmpty(), qPrintable(name));
        if (f.value() != expected) {
            // The first line that differs, for the failure message.
            const QList<QByteArray> got = f.value().split('\n');
            const QList<QByteArray> want = expected.split('\n');
            int line = 0;
            while (line < got.size() && line < want.size() && got.at(line) == want.at(line))
                ++line;
            QFAIL(qPrintable(QStringLiteral("%1, line %2:\n got  %3\n want %4")
                                 .arg(name)
                                 .arg(line + 1)
                                 .arg(QString::fromUtf8(got.value(line)),
                                      QString::fromUtf8(want.value(line)))));
        }
    }
}

int main(int argc, char **argv)
{
    testsupport::enterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    TestRunFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runfiles.moc"
