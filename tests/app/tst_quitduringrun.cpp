// The whole program quit in the middle of a timed queue run whose acknowledgement never comes:
// File > Quit (the main window's close) and the application's quit must end the event loop at
// once, write the start layout and end the process.
//
// The program runs in a child process, this test program started again with "--program-run
// MODE": it starts up as main() does, on the sample resources in a working directory of its
// own, adds a queue dock, starts AutoSend and quits once the first command is out. It prints
// when it quit and when its event loop ended; a program that never ends is killed.

#include "startupfixture.h"

#include "app/mainwindow.h"
#include "app/startup.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "model/dravintablerecord.h"
#include "model/treemodel.h"
#include "tables/dravinquedock.h"
#include "tables/dravintablemodel.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

constexpr quint32 kPowerUnit = 0x10;
constexpr quint32 kRequestHousekeeping = 0x0101;  // a command
constexpr quint32 kHousekeeping = 0x0181;          // its report: the acknowledgement awaited

void say(const char *what)
{
    std::printf("%s %lld\n", what, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
}

QSharedPointer<DravinTableRecord> queueRow(TreeModel *tree, quint32 msgId, double shift)
{
    QSharedPointer<DravinTableRecord> rec(new DravinTableRecord(tree->findDevMsg(kPowerUnit, msgId)));
    rec->composeDravinMessage();
    rec->timeShift = shift;
    return rec;
}

QAction *fileMenuEntry(MainWindow *window, const QString &text)
{
    for (QAction *a : window->menuBar()->actions().first()->menu()->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Time (ms since 1970) printed after `what` in the child's output, 0 when missing.
qint64 reported(const QByteArray &output, const QByteArray &what)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(what + ' '))
            return line.mid(what.size() + 1).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

// The child: the program with an operator who starts a run and quits ("quit" through the
// application, "close" through File > Quit).
static int programRun(int argc, char *argv[])
{
    QApplication app(argc, argv);
    testsupport::keepScreensReachable();
    Q_INIT_RESOURCE(icons);
    const QString mode = QString::fromLatin1(argv[2]);
    Args args({"DisableGUI", "0", "ErrorLogFile", "err.log", "Interface", "UDP", "UdpHostName",
               "127.0.0.1"});
    int exitCode = 0;
    {
        Startup startup(app, args.argc(), args.argv.data());
        MainWindow *window = startup.mainWindow();
        QMetaObject::invokeMethod(window, "slotOnAddNewDravinQueDock");
        auto *dock = window->findChild<DravinQueDockWidget *>(QStringLiteral("Queue.2"));
        QAction *quitEntry = fileMenuEntry(window, QStringLiteral("&Quit"));
        if (!dock || !quitEntry)
            return 3;
        DravinTableModel *model = dock->getModel();
        model->setStartTimeShiftSec(0);
        TreeModel *tree = startup.treeModel().data();
        model->insertPacket(queueRow(tree, kRequestHousekeeping, 0.1));
        model->insertPacket(queueRow(tree, kHousekeeping, 0));
        model->insertPacket(queueRow(tree, kRequestHousekeeping, 0.1));

        bool quitting = false;
        QObject::connect(window->historyModel().data(), &DravinTableModel::signalSendFromHistory,
                         window, [&] {
                             if (quitting)
                                 return;
                             quitting = true;
                             // While the run waits for the acknowledgement, resending.
                             QTimer::singleShot(300, window, [&] {
                                 say("quit");
                                 if (mode == QLatin1String("close"))
                                     quitEntry->trigger();
                                 else
                                     QCoreApplication::quit();
                             });
                         });
        // Pressed from the event loop, as the button is.
        QTimer::singleShot(0, dock, [dock] { dock->slotBtnAutoSendPressed(); });
        exitCode = startup.exec();
        say("loop-ended");
    }
    return exitCode;
}

class TestQuitDuringRun : public QObject
{
    Q_OBJECT
private slots:
    void quitEndsTheRunAndTheProgram_data();
    void quitEndsTheRunAndTheProgram();
};

void TestQuitDuringRun::quitEndsTheRunAndTheProgram_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("File > Quit") << "close";
    QTest::newRow("application quit") << "quit";
}

void TestQuitDuringRun::quitEndsTheRunAndTheProgram()
{
    QFETCH(QString, mode);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/program-XXXXXX"));
    QVERIFY(dir.isValid());
    QVERIFY(testsupport::copySampleResources(dir.path()));
    const QString layout = dir.filePath(QStringLiteral("resources/layout.dat"));
    QVERIFY(!QFile::exists(layout));

    QProcess child;
    child.setWorkingDirectory(dir.path());
    child.start(QCoreApplication::applicationFilePath(), {"--program-run", mode});
    QVERIFY(child.waitForStarted(10000));
    QByteArray output;
    const bool quit = QTest::qWaitFor(
        [&] {
            output += child.readAllStandardOutput();
            return reported(output, "quit") != 0 || child.state() == QProcess::NotRunning;
        },
        30000);
    const qint64 quitAt = reported(output, "quit");
    // A program that does not end within a generous time (a sanitizer build under load) is
    // taken as hanging.
    const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(15000);
    const qint64 endedAt = QDateTime::currentMSecsSinceEpoch();
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    output += child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(quit && quitAt != 0, errors.constData());
    QVERIFY2(ended, "the program did not end after its quit");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, errors.constData());

    const qint64 loopEndedAt = reported(output, "loop-ended");
    QVERIFY(loopEndedAt != 0);
    QVERIFY2(loopEndedAt - quitAt < 1000,
             qPrintable(QStringLiteral("event loop ended %1 ms after the quit").arg(loopEndedAt - quitAt)));
    QVERIFY(QFile::exists(layout));
    qInfo("quit to event loop end: %lld ms, to process end: %lld ms", loopEndedAt - quitAt,
          endedAt - quitAt);
}

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--program-run") == 0)
        return programRun(argc, argv);
    QApplication app(argc, argv);
    testsupport::keepScreensReachable();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestQuitDuringRun tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_quitduringrun.moc"
