#pragma once

// The outside tar tools the archive tests check against: GNU tar, and Python's tarfile module
// for archives that no well-behaved writer makes.

#include "common/testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return finished && exitCode == 0; }
};

// Runs `program` in `workDir` (the current directory when empty), 30 s at most.
inline ToolRun runTool(const QString &program, const QStringList &args,
                       const QString &workDir = QString())
{
    ToolRun run;
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        run.err = process.errorString().toUtf8();
        return run;
    }
    run.finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline ToolRun gnuTar(const QStringList &args, const QString &workDir = QString())
{
    return runTool(QStringLiteral("tar"), args, workDir);
}

// Writes the archive `path` with Python's tarfile in the GNU form. `body` is Python run with
// the archive open as `t` and these helpers: reg(name, data=b'x'), link(name, target)
// (symbolic), hardlink(name, target), folder(name); pax extended headers with xhdr(data) (for
// the next member) and ghdr(data) (global), whose data rec(key, value) makes one record of. `after` runs once the archive is closed,
// with: patch(offset, data), fix(offset) (sets the checksum of the header at `offset` right
// again), cut(size).
inline ToolRun pythonTar(const QString &path, const QString &body,
                         const QString &after = QString())
{
    static const char prelude[] = R"(import io, os, sys, tarfile
path = sys.argv[1]
def add(name, kind, data=b'', target=''):
    i = tarfile.TarInfo(name)
    i.type = kind
    i.size = len(data)
    i.mtime = 1700000000
    i.linkname = target
    t.addfile(i, io.BytesIO(data) if data else None)
def reg(name, data=b'x'): add(name, tarfile.REGTYPE, data)
def link(name, target): add(name, tarfile.SYMTYPE, target=target)
def hardlink(name, target): add(name, tarfile.LNKTYPE, target=target)
def folder(name): add(name, tarfile.DIRTYPE)
def rec(key, value):
    body = b' ' + key + b'=' + value + b'\n'
    n = len(body) + 1
    while n != len(str(n)) + len(body):
        n = len(str(n)) + len(body)
    return str(n).encode() + body
def xhdr(data): add('PaxHeaders/x', tarfile.XHDTYPE, data)
def ghdr(data): add('GlobalHead', tarfile.XGLTYPE, data)
def patch(offset, data):
    with open(path, 'r+b') as f:
        f.seek(offset)
        f.write(data)
def fix(offset):
    with open(path, 'r+b') as f:
        f.seek(offset)
        h = bytearray(f.read(512))
        h[148:156] = b' ' * 8
        h[148:156] = b'%06o\0 ' % sum(h)
        f.seek(offset)
        f.write(h)
def cut(size): os.truncate(path, size)
t = tarfile.open(path, 'w', format=tarfile.GNU_FORMAT)
)";
    const QString script =
        QString::fromUtf8(prelude) + body + QStringLiteral("\nt.close()\n") + after + '\n';
    return runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
}

// Every file below `dir`, by its path relative to `dir`, with its bytes (a symbolic link as
// "-> " and its target): what an unpacked archive left behind.
inline QMap<QString, QByteArray> filesBelow(const QString &dir)
{
    QMap<QString, QByteArray> files;
    const QDir base(QDir(dir).absolutePath());
    QDirIterator it(base.path(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        files.insert(base.relativeFilePath(path),
                     info.isSymLink() ? ("-> " + info.symLinkTarget().toUtf8()) : readFile(path));
    }
    return files;
}

// Every entry below `dir`, hidden ones included, by its path relative to `dir`, sorted: a
// folder as "path/", a file as "path=" and its bytes, a symbolic link as "path -> " and its
// target. What a refused archive must leave as it was, folders included.
inline QStringList entriesBelow(const QString &dir)
{
    QStringList entries;
    const QDir base(QDir(dir).absolutePath());
    QDirIterator it(base.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = base.relativeFilePath(path);
        if (info.isSymLink())
            entries << name + QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isDir())
            entries << name + QLatin1Char('/');
        else
            entries << name + QLatin1Char('=') + QString::fromUtf8(readFile(path));
    }
    entries.sort();
    return entries;
}

} // namespace testsupport
