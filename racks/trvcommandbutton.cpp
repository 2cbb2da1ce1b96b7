/*
 * Runs a press as a small state machine: slotButtonPressed rewinds the index and disables the
 * button, and slotTimeoutSend emits records until the index reaches the end of the queue, then
 * enables the button again. The visible text sits on a child label, which setHotKey and the width
 * calculation dereference; the constructor therefore calls setTextMultiline first.
 */
#include "racks/trvcommandbutton.h"

#include "racks/instrumentrackdock.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

constexpr int kLineChars = 12;
constexpr int kLineHeight = 24;
constexpr int kMinWidth = 100;
constexpr int kSlack = 4;

} // namespace

TrvCommandButton::TrvCommandButton(CommandButtonSettings settings,
                                   InstrumentRackDockWidget *rack)
    : QPushButton(rack), m_timer(new QTimer(this))
{
    setObjectName(settings.title);
    setTextMultiline(settings.title);
    setToolTip(settings.description);
    connect(this, &QPushButton::pressed, this, &TrvCommandButton::slotButtonPressed);
    connect(m_timer, &QTimer::timeout, this, &TrvCommandButton::slotTimeoutSend);
}

TrvCommandButton::~TrvCommandButton()
{
    m_timer->stop();
}

void TrvCommandButton::setCommandQueue(const QList<DravinTableRecord *> &records)
{
    for (DravinTableRecord *rec : records) {
        if (!rec)
            break;
        m_queue.append(QSharedPointer<DravinTableRecord>(new DravinTableRecord(*rec)));
    }
}

void TrvCommandButton::setTextMultiline(const QString &text)
{
    QString broken = text;
    int lines = 1;
    // An inserted break counts towards the next step: 30 characters get breaks at 12 and 24,
    // giving lines of 12, 11 and 7. Exactly 12 characters stay on one line.
    for (int pos = kLineChars; pos < broken.length(); pos += kLineChars) {
        broken.insert(pos, QLatin1Char('\n'));
        ++lines;
    }
    // Later calls reuse the label, and their text also replaces any hot key mark.
    if (!m_label) {
        auto *layout = new QHBoxLayout(this);
        layout->setSpacing(0);
        layout->setContentsMargins(5, 5, 5, 5);
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setWordWrap(true);
        m_label->setTextInteractionFlags(Qt::NoTextInteraction);
        m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(m_label);
    }
    m_label->setText(broken);
    // The button's own text would otherwise be painted beneath the label.
    setText(QString());
    setFixedSize(m_widthForLabel(), kLineHeight * lines);
}

void TrvCommandButton::setHotKey(Qt::Key key)
{
    // Qt's digit key codes equal their character codes, so Qt::Key_5 appends "(5)".
    m_label->setText(m_label->text() + QStringLiteral("(%1)").arg(QChar(int(key))));
    setFixedWidth(m_widthForLabel());
}

// The width a new child widget has (100 pixels), or more when a line of the label needs it: the
// widest line, the layout's margins and a little room for the label's own rounding.
int TrvCommandButton::m_widthForLabel() const
{
    const QFontMetrics metrics(m_label->font());
    int widest = 0;
    const QStringList lines = m_label->text().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const QMargins margins = layout()->contentsMargins();
    return qMax(kMinWidth, widest + margins.left() + margins.right() + kSlack);
}

void TrvCommandButton::slotButtonPressed()
{
    m_index = 0;
    m_timer->start(1);
    // Blocks a second press from rewinding the index in the middle of a run.
    setEnabled(false);
}

void TrvCommandButton::slotTimeoutSend()
{
    // The size is read at each tick, so an empty queue just enables the button again.
    if (m_index < m_queue.size()) {
        QSharedPointer<DravinTableRecord> copy(new DravinTableRecord(*m_queue.at(m_index)));
        ++m_index;
        emit commandFromButton(copy);
        m_timer->start(1);
        return;
    }
    m_timer->stop();
    setEnabled(true);
}
