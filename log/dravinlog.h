#pragma once

// The message log of a run: the regular history log (one ";"-separated ".csv" file per run, one
// line per outgoing record), the structured logs (one ".ssv" file per device and message id,
// one column per field), the converter from the regular log to the structured ones and the log
// control tool bar.
//
// The lines logged in one pass of the event loop go to each file together when the pass ends
// (model/passlinewriter.h): a kill leaves whole lines, and at most the pass in hand unwritten.
// Changing the regular log's file, converting and destroying the log send out the lines that
// wait first.

#include "model/logfileplace.h"
#include "model/logfileopen.h"
#include "model/dravinmessage.h"
#include "model/dravintablerecord.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>
#include <vector>

class LogWorker;
class PassLineWriter;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTextStream;
class QThreadPool;
class StructuredLogFile;
class ToolBar;
class TreeModel;

// The head line of the regular history log (119 characters with its line feed); the main
// window's log export writes it too.
extern const char regular_log_str_head[];

class DravinLog : public QObject
{
    Q_OBJECT
public:
    // `historyDir` empty: "logs/history_log_<start time>". `structured`: structured logs on.
    // `logging` false: the log starts stopped (and its button shows it). `parallelCount` 0:
    // structured lines are written in the calling thread; otherwise by workers on a private
    // thread pool. Emits current_regular_history_log_file_changed before it returns.
    DravinLog(TreeModel *model, QString historyDir, bool structured, bool logging,
              unsigned int parallelCount, QObject *parent = nullptr);
    ~DravinLog() override;

    // The log control tool bar. Without a parent until the main window adds it (and then owns
    // it); a tool bar still without a parent goes with the log.
    ToolBar *logToolBar = nullptr;
    // Path of the regular history log file.
    QString regularLogPath;

private:
    TreeModel *treeModel = nullptr;

public:
    // Master switch: while false nothing is logged, regular or structured.
    bool loggingEnabled = true;

private:
    bool structuredEnabled = false;
    QString historyDir;
    QPushButton *startStopButton = nullptr;
    QPushButton *convertButton = nullptr;
    QCheckBox *structuredCheckBox = nullptr;
    QAction *setFileNameAction = nullptr;
    QAction *saveAsAction = nullptr;
    QAction *copyLinkAction = nullptr;
    QLabel *logLabel = nullptr;
    QMap<QPair<QString, unsigned int>, QSharedPointer<LogWorker>> logWorkers;
    QThreadPool *threadPool = nullptr;
    uint parallelCount = 0;
    QFile regularLogFile;
    uint convertedLines = 0;

public:
    // The regular log's head line.
    static QString formRegularLogHead();

    // Status text and direction letter of a log line: DIR_OUT gives "O" with "OK" for SENTOK,
    // else "ERR"; DIR_IN gives "I" with "RXOK" for RXOK, "RXERR" for RXERR and CREATEERR,
    // else nothing; any other direction "U" and nothing.
    static QString errorStatusFromRecord(int direction, int status, char *letter);
    static QString errorStatusFromRecord(const DravinTableRecord &record, char *letter);
    static QString errorStatusFromRecord(const dcs_dravin_to_app_t &dcdMsg, char *letter);

    // Fields 2 to 8 of a line ("stamp;letter;src;dst;  id;length;status;"). A negative id
    // gives the structured form ("stamp;letter;0xSRC;0xDST;length;status;"). Empty while
    // logging is off. A record without a packet description shows its head's message id.
    QString formCommonPartString(const DravinTableRecord &record, int msgId) const;
    // A whole regular-log line; empty while logging is off.
    QString formRegularLogString(const DravinTableRecord &record) const;
    QString formRegularLogStringRaw(const dravin_message &msg, const QByteArray &data,
                                    const dcs_dravin_to_app_t &dcdMsg) const;

    // The structured log's two head lines and data line of a record; empty while logging is
    // off or without a packet description.
    QString formStructuredLogHead(const DravinTableRecord &record) const;
    QString formStructuredLogString(const DravinTableRecord &record) const;

    // Directory and file of a record's structured log (empty without a packet description).
    QString structuredLogPath(const DravinTableRecord &record) const;

    // Appends a record to its structured log; a non-null stream gets the line (and the head
    // when the file does not exist yet) instead of the file.
    void addDravinToStructuredLog(const QSharedPointer<DravinTableRecord> &record,
                                  QTextStream *stream);

    // The (device directory, message id) pairs of the regular-log lines no conversion has
    // taken yet; counts those lines as converted.
    QMultiMap<QString, QString> buildMsgIdsTree();

    // Inverts loggingEnabled.
    void toggleLogMsg();

signals:
    void current_regular_history_log_file_changed(QString filepath);
    void signalLogSaveAs();

public slots:
    void slotAddDravinToStructuredLog(const QSharedPointer<DravinTableRecord> &templateRecord_ptr);
    void slotAddDravinToRegularLog(const QSharedPointer<DravinTableRecord> &templateRecord_ptr);
    void slotAddDravinToRegularLogRaw(dravin_message msg, QByteArray data,
                                      dcs_dravin_to_app_t dcdMsg);
    void logFileDialog();
    void slotStartStopLog();
    void slotOnCheckbox(int state);
    void startLogsConverter();
    void slotLogSaveAs();
    void slotCopyLink();

private:
    void initControls();
    void m_showLoggingState();
    void m_setRegularLogPath(const QString &path, bool chosenByOperator);

    // Regular log.
    void addDravinToRegularLogSequential(const QString &line);
    // Opens the regular log at its path. A file the operator chose is emptied when the log
    // first starts on it, at no later open; otherwise a file at the path is never emptied: an
    // empty one is written on; one with content, or anything that is not a regular file, makes
    // the log pick a free name next to the name first chosen.
    bool m_openRegularLog(quint64 lines = 1);
    // The n-th free name next to the name first chosen ("name_n.csv").
    QString m_freeRegularName(int n) const;
    // Opens the first free name into regularLogFile and makes it regularLogPath; Exists (and
    // `reason` empty) when every name is taken.
    LogFileOpen m_openFreeRegularName(QString *reason);
    void m_regularLogFailed(const QString &text, quint64 lines = 1);
    void m_writeRegularPass(const QByteArray &lines, int count);
    // Sends out the lines that wait for the end of the pass, regular and structured.
    void m_flushLogs();

    // Structured logs.
    void addDravinToStructuredLogSequential(const QByteArray &line, const QString &path,
                                            const DravinTableRecord &record);
    void m_writeStructuredPass(StructuredLogFile *file, const QByteArray &lines, int count);
    void addDravinToStructuredLogParallel(const QByteArray &line, const QString &path,
                                          const QString &devAddr, uint pacId,
                                          const DravinTableRecord &record);
    QString m_deviceDirName(const DravinTableRecord &record) const;
    QByteArray m_headPrefix(const DravinTableRecord &record) const;
    QByteArray m_headColumns(const DravinTableRecord &record) const;

    // Converter.
    void m_convertLine(const QList<QByteArray> &fields);

    QPointer<ToolBar> m_toolBarGuard;
    QString m_historyDirAbsolute;
    QString m_startTimeSuffix;

    // The regular log's name was generated (never truncated when it exists with content) or
    // chosen by the operator (emptied when the log first starts on it, never later).
    bool m_regularPathGenerated = true;
    // The name the program or the operator chose, which free names are formed from.
    QString m_regularChosenPath;
    // The log has started on the chosen file (or a free name next to it) since it was chosen.
    bool m_regularStarted = false;
    bool m_regularNeedsHead = true;
    bool m_regularFailing = false;
    quint64 m_regularLost = 0;
    // Where the regular log's next write lands.
    qint64 m_regularEnd = 0;
    // Whether the open regular log is still the file at its path.
    LogFilePlace m_regularPlace;

    // The sequential writer's structured files by path, each with the lines of the pass; at
    // most kMaxOpenFiles of them are open at a time (the least recently used one is closed
    // first).
    struct StructuredSlot {
        StructuredLogFile *file;
        PassLineWriter *pass;
    };
    std::vector<std::unique_ptr<StructuredLogFile>> m_structuredFileStore;
    QHash<QString, StructuredSlot> m_structuredFiles;
    std::vector<StructuredLogFile *> m_openStructuredFiles;
    quint64 m_useCounter = 0;
    // Structured-log paths formed already, by device model, message id and address; formed
    // anew once the history directory changed.
    struct StructuredPathKey {
        QString devModel;
        uint pacId;
        quint16 address;
        bool operator==(const StructuredPathKey &o) const
        {
            return pacId == o.pacId && address == o.address && devModel == o.devModel;
        }
        friend uint qHash(const StructuredPathKey &k, uint seed = 0)
        {
            return ::qHash(k.devModel, seed) ^ (k.pacId * 31u + k.address);
        }
    };
    mutable QHash<StructuredPathKey, QString> m_structuredPaths;
    mutable QString m_structuredPathsDir;

    // The lines of the pass, regular and structured: made last, so that they go first.
    std::vector<std::unique_ptr<PassLineWriter>> m_structuredPasses;
    std::unique_ptr<PassLineWriter> m_regularPass;
};
