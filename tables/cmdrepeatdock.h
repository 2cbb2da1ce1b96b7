#pragma once

// The repeat list: a dock holding command records for sending again. "Repeat" (also Ctrl+G)
// hands the selected record on to be sent, "To Queue" hands it to a queue; Return or Enter does
// the one or the other as the queue mode says. Its creator names it "Repeat command", connects
// the two signals and may fill it from a list file of message lines.

#include "tables/i_readabletable.h"

#include <QPoint>
#include <QSharedPointer>
#include <QString>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class CmdRepeatDockWidget : public i_ReadOnlyTableWidget
{
    Q_OBJECT
public:
    // Ids of the records entered into a repeat list start here, apart from the other tables'.
    static constexpr quint32 kFirstRecordId = 1000000;

    CmdRepeatDockWidget(const QString &name, QSharedPointer<DravinTableModel> model,
                        QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Shows `model` with the repeat list's columns; a null model changes nothing.
    void setModel(QSharedPointer<DravinTableModel> model);
    void setDefaultPath(QString path) { m_defaultPath = std::move(path); }
    QString defaultPath() const { return m_defaultPath; }
    // Enters the message lines of a list file, up to its first empty line; a line that does
    // not read is logged and skipped.
    void loadFromFile(QString path);

signals:
    void signalSendFromRepeatList(const QSharedPointer<DravinTableRecord> &cmd);
    void signalAdd2Que(const QSharedPointer<DravinTableRecord> &msg_ptr);

public slots:
    void slotRepeatLastCommand();
    void slotEnabledQueue(bool q_is_enabled);
    // The dock's own menu (only when reached through a signal): "Copy" with every column.
    void slotHandleContextMenu(QPoint pos);
    // Copies the selected cells, hidden columns included.
    void copyToClipBoard();
    void slotBtnAdd2QPressed();
    void slotBtnSend2ServerPressed();
    void updateButtons();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_queueEnabled = true;
    QString m_defaultPath;
    QGroupBox *m_pTableBox = nullptr;
    QGroupBox *m_pButtonsBox = nullptr;
    QVBoxLayout *m_pTableLayout = nullptr;
    QHBoxLayout *m_pButtonsLayout = nullptr;
    QPushButton *m_pBtnAdd2Q = nullptr;
    QPushButton *m_pBtnRepeat = nullptr;
};
