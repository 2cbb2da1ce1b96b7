#pragma once

// The "History" dock: all traffic in the history model's table, with a tool bar for the row
// limit, the filling switch, clearing, autoscroll and the delayed repaint, counters of messages
// out and in and of the free rows, and the entry for records a message server reports.

#include "model/dravinmessage.h"
#include "tables/i_readabletable.h"

#include <QByteArray>
#include <QModelIndex>
#include <QSharedPointer>

class DravinTableModel;
class DravinTableRecord;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QVBoxLayout;
class ToolBar;

class DravinHistoryDockWidget : public i_ReadOnlyTableWidget
{
    Q_OBJECT
public:
    // The period of the dock's own tick (autoscroll, counters) and of the history model's
    // blocks of received rows.
    static constexpr int kTickMs = 50;

    DravinHistoryDockWidget(const QString &name, QSharedPointer<DravinTableModel> model,
                            QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~DravinHistoryDockWidget() override;

    void setModel(QSharedPointer<DravinTableModel> model);
    void setEnableDelayedRepaint(bool on, int ms) override;

    quint32 outCount() const { return m_outCount; }
    quint32 inCount() const { return m_inCount; }
    quint32 freeCount() const { return m_freeCount; }

    // While true, records entered from server reports are stamped with the current UTC time.
    bool m_useLocalTime = false;

    QMainWindow *m_pInnerWindow = nullptr;
    QGroupBox *m_pTableBox = nullptr;
    QPushButton *m_pEnableButton = nullptr;
    QPushButton *m_pShowButton = nullptr;
    QPushButton *m_pClearButton = nullptr;
    QPushButton *m_pApplyButton = nullptr;
    QLineEdit *m_pDepthEdit = nullptr;
    QCheckBox *m_pAutoscrollBox = nullptr;
    QCheckBox *m_pRepaintVisibleBox = nullptr;
    ToolBar *m_pActionsToolBar = nullptr;
    ToolBar *m_pFiltersToolBar = nullptr;
    QLabel *m_pInLabel = nullptr;
    QLabel *m_pOutLabel = nullptr;
    QLabel *m_pFreeLabel = nullptr;

signals:
    void signalUserSelectionChanged(const QModelIndex &current, const QModelIndex &previous);

public slots:
    // Counts the record as Out (any direction but DIR_IN) or In; the labels and the free rows
    // follow on the next tick.
    void slotIncreaseCounters(const QSharedPointer<DravinTableRecord> &rec_ptr);
    // A server report: the report of a sent message whose head matches the record it names
    // updates that record; anything else the receive filter of the device tree lets pass is
    // handed to the model as a received record.
    void slotNewFromDDS(const dravin_message &msg, const QByteArray &data,
                        const dcs_dravin_to_app_t &dcdMsg);
    // A replayed frame: always entered as a record.
    void slotNewFromFile(const dravin_message &msg, const QByteArray &data,
                         const dcs_dravin_to_app_t &dcdMsg);

private slots:
    void keyPressEvent(QKeyEvent *key) override;
    void slotCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void slotButtonDepthPressed();
    void slotButtonShowPressed();
    void slotButtonEnablePressed();
    void slotDepthEditChanged(const QString &text);
    void slotMaxDepthChanged(uint _maxDepth);
    void slotAutoscroll(bool checked = true);
    void slotRepaintVisibleChanged(bool state = false);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void assembleLayout();
    void updateFreeCounter();
    void updateCounterLabels();
    void insertFromDDS(const dravin_message &msg, const QByteArray &data,
                       const dcs_dravin_to_app_t &dcdMsg);
    void updateFromDDS(const dravin_message &msg, const QByteArray &data,
                       const dcs_dravin_to_app_t &dcdMsg);
    bool onScreen() const;

    quint32 m_outCount = 0;
    quint32 m_inCount = 0;
    quint32 m_freeCount = 0;
    bool m_countersChanged = false;
    int m_tickTimerId = 0;
    QVBoxLayout *m_pTableLayout = nullptr;
};
