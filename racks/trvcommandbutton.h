#pragma once

// A rack button that replays stored command records into the send path: a press (or its hot
// key) sends a fresh copy of every record once, in order, one record per 1 ms timer tick, so
// the event loop runs between two records. The button holds its own copies of the records.

#include "racks/racksettings.h"

#include "model/dravintablerecord.h"

#include <QList>
#include <QPushButton>
#include <QSharedPointer>

class InstrumentRackDockWidget;
class QLabel;
class QTimer;

class TrvCommandButton : public QPushButton
{
    Q_OBJECT
public:
    // Object name: the title; tool tip: the description. A child of the rack.
    TrvCommandButton(CommandButtonSettings settings, InstrumentRackDockWidget *rack);
    ~TrvCommandButton() override;

    // Appends a copy of each record, in order, up to the first null entry.
    void setCommandQueue(const QList<DravinTableRecord *> &records);
    const QList<QSharedPointer<DravinTableRecord>> &commandQueue() const { return m_queue; }

    // Breaks the text every 12 characters onto a label and sizes the button to 24 pixels a line,
    // 100 pixels wide or as wide as its longest line needs.
    void setTextMultiline(const QString &text);
    // Appends "(<key>)" to the label, the digit key that clicks the button, and widens the
    // button when the label's last line needs it.
    void setHotKey(Qt::Key key);

    QLabel *label() const { return m_label; }
    int sendIndex() const { return m_index; }

signals:
    void commandFromButton(const QSharedPointer<DravinTableRecord> &rec);

public slots:
    void slotButtonPressed();
    void slotTimeoutSend();

private:
    int m_widthForLabel() const;

    QList<QSharedPointer<DravinTableRecord>> m_queue;
    QTimer *m_timer;
    int m_index = 0;
    QLabel *m_label = nullptr;
};
