#pragma once

// The dock of a command schedule: an editable table of commands with send times and the
// editing panel of i_EditableTable. A schedule is not sent row by row: Send Schedule validates
// the table, packs it into the binary table block and sends that block as the data of one
// message (id 0xF030) to the on-board scheduler at the board address, which then executes the
// commands at their times. Schedules are saved as text (".sch") or binary (".bin") files.

#include "tables/i_editableTable.h"

#include <QSharedPointer>
#include <QString>

class DravinConfigData;
class QPushButton;

class CommandSchedule : public i_EditableTable
{
    Q_OBJECT
public:
    // Message id of the schedule message.
    static constexpr quint16 kScheduleMsgId = 0xF030;
    // Destination of the schedule message until "BoardAddress" says otherwise.
    static constexpr quint32 kDefaultBoardAddress = 5;

    CommandSchedule(const QString &name, QSharedPointer<DravinTableModel> model,
                    QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Hides the columns the schedule does not show, sets the widths and makes the dock the
    // model's presenting dock.
    void setModel();
    // The first second of the send-time chain, counted from the moment of validation.
    void setStartTimeShiftSec(int seconds);
    // Takes "BoardAddress" and "SchedulerTimeShiftSec" from the configuration when it has them.
    void applyParameters(const DravinConfigData &config);

    quint32 boardAddress() const { return m_boardAddress; }

signals:
    void scheduleReady(const QSharedPointer<DravinTableRecord> &rec);

public slots:
    void updateButtons();
    void slotBtnSendSchedulePressed();
    // "BoardAddress" and "SchedulerTimeShiftSec" (exact spelling; numbers in base 0: decimal,
    // 0x hexadecimal, leading-0 octal); any other name changes nothing.
    void slotParamChanged(QString name, QString value);

protected slots:
    // Saves the whole table as a text (".sch") or binary (".bin") file the operator names.
    void slotBtnSavePressed() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_pBtnSendSchedule = nullptr;
    quint32 m_boardAddress = kDefaultBoardAddress;
};
