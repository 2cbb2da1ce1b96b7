#pragma once

// Start-up of the whole program in-process for tests: a fresh working directory per test, the
// command line, a start, and a run of the event loop that quits at once.

#include "common/privatenetwork.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "common/testsupport.h"

#include <QApplication>
#include <QByteArrayList>
#include <QDir>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Runs a test in a fresh working directory of its own.
struct WorkDir {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/run-XXXXXX")};
    QString previous = QDir::currentPath();
    WorkDir() { QDir::setCurrent(dir.path()); }
    ~WorkDir() { QDir::setCurrent(previous); }
};

// The command line of a start: the program name, then NAME VALUE pairs. Unless the pairs name
// one, the UDP link gets a port of its own: the sample configuration's fixed port would let
// starts in test programs running side by side hear each other.
struct Args {
    QByteArrayList bytes;
    std::vector<char *> argv;
    explicit Args(const QStringList &pairs)
    {
        bytes << QByteArrayLiteral("dravin-station");
        for (const QString &p : pairs)
            bytes << p.toUtf8();
        if (!pairs.contains(QStringLiteral("UdpPortName"), Qt::CaseInsensitive))
            bytes << QByteArrayLiteral("UdpPortName")
                  << QByteArray::number(testsupport::freeUdpPort());
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
    }
    int argc() { return int(argv.size()); }
};

inline std::unique_ptr<Startup> start(Args &args)
{
    return std::make_unique<Startup>(*qApp, args.argc(), args.argv.data());
}

// Runs the event loop until a single-shot quit; returns its exit code.
inline int runAndQuit(Startup &s)
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return s.exec();
}

// The program started headless on a copy of the sample satellite in a working directory of its
// own, its history logs under "logs/h", with the given NAME VALUE overrides; its event loop runs
// to a quit when this goes.
struct SampleProgram {
    WorkDir wd;
    std::unique_ptr<Startup> s;
    MainWindow *w = nullptr;
    explicit SampleProgram(const QStringList &pairs)
    {
        if (!testsupport::copySampleResources())
            qFatal("cannot copy the sample resources");
        Args args(QStringList{"DisableGUI", "1", "HistoryLog", "logs/h"} + pairs);
        s = start(args);
        w = s->mainWindow();
    }
    ~SampleProgram()
    {
        runAndQuit(*s);
        s.reset();
    }
    SampleProgram(const SampleProgram &) = delete;
    SampleProgram &operator=(const SampleProgram &) = delete;
};

// A configuration file holding only the given parameters.
inline QByteArray configXml(const QList<QPair<QString, QString>> &params)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Config>\n<ConfigVer>2</ConfigVer>\n"
                     "<ConfigGroup><ConfigGroupName>Application</ConfigGroupName>\n";
    for (const auto &p : params) {
        xml += "<Parameter><ParmName>" + p.first.toUtf8() + "</ParmName><ParmDesc></ParmDesc>"
               + "<ParmValue>" + p.second.toUtf8() + "</ParmValue></Parameter>\n";
    }
    xml += "</ConfigGroup>\n</Config>\n";
    return xml;
}

} // namespace
