/*
 * Runs a small HTTP server in a child process and turns what it prints into Request records. The
 * child's standard output carries everything: first a line with its port, then one JSON line for
 * each POST. start() takes the port line; requests() parses the JSON lines that came in since its
 * last call, and waitFor() repeats that until enough are there. url() needs the port, so start()
 * comes first.
 */
#pragma once

// A telemetry service stand-in on 127.0.0.1: Python's http.server (Debian's python3) with a
// handler that answers every POST with 200 and reports the request, its body and the body
// as a form decoder reads it.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

class HttpRecorder
{
public:
    struct Request {
        QString method;
        QString target;      // path and query as sent
        // Empty when the request had no such header: Python's None arrives as a JSON null.
        QString contentType;
        QByteArray body;
        // Pairs and not a map, because names may repeat: a=1&b=&a=x+y gives (a, 1), (b, empty),
        // (a, x y).
        QList<QPair<QString, QString>> form; // body decoded as a form, in order
    };

    ~HttpRecorder()
    {
        // The server loops for ever, so it has to be killed; the wait lets QProcess see it end
        // before being destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Starts the server; false (with the reason in error()) when that is not possible.
    bool start()
    {
        QString python = QStandardPaths::findExecutable(QStringLiteral("python3"),
                                                        {QStringLiteral("/usr/bin")});
        if (python.isEmpty())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) {
            m_error = QStringLiteral("python3 is not installed (Debian package python3)");
            return false;
        }
        QFile script(QStringLiteral("httprecorder.py"));
        if (!script.open(QIODevice::WriteOnly)) {
            m_error = script.errorString();
            return false;
        }
        script.write(kScript);
        script.close();
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(python, {script.fileName()});
        // A started process is not yet a listening server: the port is printed only after the
        // socket is bound, so that line shows it can take connections.
        if (!m_process.waitForStarted(5000)
            || !QTest::qWaitFor([&] { return m_process.canReadLine(); }, 10000)) {
            m_error = QStringLiteral("the HTTP server did not start: ")
                      + QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        // toUShort() gives 0 for text that is not a port number, hence the test below.
        m_port = m_process.readLine().trimmed().toUShort();
        return m_port != 0;
    }

    QString error() const { return m_error; }
    QString url(const QString &path) const
    {
        // The path goes in last, so an escape in it such as %20 is not taken for a place marker.
        // It has to bring its own leading slash.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

    // Waits until at least n requests arrived.
    bool waitFor(int n, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return requests().size() >= n; }, ms);
    }

    const QList<Request> &requests()
    {
        // Only whole lines are taken; one that has half arrived stays for a later call.
        while (m_process.canReadLine()) {
            const QJsonObject o = QJsonDocument::fromJson(m_process.readLine()).object();
            Request r;
            r.method = o.value(QStringLiteral("method")).toString();
            r.target = o.value(QStringLiteral("target")).toString();
            r.contentType = o.value(QStringLiteral("contentType")).toString();
            // The body travels as hex because JSON text cannot carry arbitrary bytes.
            r.body = QByteArray::fromHex(o.value(QStringLiteral("body")).toString().toLatin1());
            for (const QJsonValue &value : o.value(QStringLiteral("form")).toArray()) {
                const QJsonArray pair = value.toArray();
                r.form << qMakePair(pair.at(0).toString(), pair.at(1).toString());
            }
            m_requests << r;
        }
        return m_requests;
    }

private:
    // Port 0 lets the system pick a free one. Output to a pipe is buffered, so each line is
    // flushed. The report goes out before the 200, so a client that has its answer knows the line
    // was already written.
    static constexpr const char kScript[] = R"PY(
import http.server, json, sys, urllib.parse

class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        form = urllib.parse.parse_qsl(body.decode('ascii', 'replace'), keep_blank_values=True)
        sys.stdout.write(json.dumps({'method': self.command, 'target': self.path,
                                     'contentType': self.headers.get('Content-Type'),
                                     'body': body.hex(), 'form': form}) + '\n')
        sys.stdout.flush()
        self.send_response(200)
        self.send_header('Content-Length', '0')
        self.end_headers()

    def log_message(self, *args):
        pass

server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
    QList<Request> m_requests;
};
