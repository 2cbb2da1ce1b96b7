#pragma once

// The dock of a command queue: the editable table of commands and expected acknowledgements
// with the editing panel of i_EditableTable, and the ways to send from it: Send (also Return
// or Enter) sends the selected command at once and removes it, Ctrl+T sends a copy of the
// selected row, AutoSend validates the table and starts a run of a timed sender (DravinQueue)
// that lasts until the table is empty; while the run lasts the button reads Pause and Stop
// aborts the run. The run goes on under the application's event loop: closing or deleting the
// dock, or quitting the program, ends it.

#include "tables/i_editableTable.h"

#include <QMetaObject>
#include <QModelIndex>
#include <QSharedPointer>

class DravinQueue;
class QPushButton;

class DravinQueDockWidget : public i_EditableTable
{
    Q_OBJECT
public:
    DravinQueDockWidget(const QString &name, QSharedPointer<DravinTableModel> model,
                        QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~DravinQueDockWidget() override;

    // Hides the columns the queue does not show, sets the widths and makes the dock the
    // model's presenting dock.
    void setModel();
    void updateButtons();

    // The timed sender of the last run (null before the first).
    QSharedPointer<DravinQueue> queue() const { return m_pQueue; }
    bool isRunning() const { return m_running; }

    // Tick interval handed to every timed sender this dock makes, in ms.
    double m_senderTickMs = 1000.0;

signals:
    void signalSendFromQue(const QSharedPointer<DravinTableRecord> &cmd_ptr);
    // A timed run ended: true when it was not paused, false when there was nothing to send.
    void signalQueueCompleted(bool success);

public slots:
    void slotBtnSendPressed();
    // Starts a timed run or, while one runs, pauses it. True when a run has started; its end
    // is told by signalQueueCompleted (not after a pause).
    bool slotBtnAutoSendPressed();
    void slotAnalyzeForProperACK(const QSharedPointer<DravinTableRecord> &msg_ptr);
    void slotBtnSendCopyPressed();
    void slotUpdateButtons(const QModelIndex &index);
    void slotPauseAutoSend();
    void slotStopAutoSend();
    void slotRedirectFromAutosend(const QSharedPointer<DravinTableRecord> &cmd_ptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool m_rowsLocked() const override { return m_running; }

private:
    void m_reconnectPressed();
    void m_showAutoSendIdle();
    // The run numbered `run` has ended: a run that was not paused completes.
    void m_runEnded(quint64 run);

    QPushButton *m_pBtnSend = nullptr;
    QPushButton *m_pBtnAutoSend = nullptr;
    QPushButton *m_pBtnStop = nullptr;
    int m_repeatMs = 250;
    QMetaObject::Connection m_updateConnection;
    QSharedPointer<DravinQueue> m_pQueue;
    bool m_running = false;
    bool m_paused = false;
    quint64 m_runNumber = 0;  // of the last run started; an older run's end is not this run's
};
