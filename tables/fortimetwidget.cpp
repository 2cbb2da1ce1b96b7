/*
 * Creates the three parts without a parent and, after each click, sets the edit's enabled state
 * opposite to the box's.
 */
#include "tables/fortimetwidget.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>

ForTimeTWidget::ForTimeTWidget(QWidget *parent) : QWidget(parent)
{
    m_checkBox = new QCheckBox;
    m_dateTimeEdit = new QDateTimeEdit;
    m_dateTimeEdit->setTimeSpec(Qt::UTC);
    m_dateTimeEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss UTC"));
    m_label = new QLabel(tr("Set time when sending"));
    // setChecked does not emit clicked, so checking the box from code leaves the edit as it was.
    connect(m_checkBox.data(), &QCheckBox::clicked, this, &ForTimeTWidget::slotSetUnsetChBox);
}

ForTimeTWidget::~ForTimeTWidget()
{
    // A part already deleted by its parent reads null here, so nothing is deleted twice.
    const QList<QWidget *> parts = {m_checkBox.data(), m_dateTimeEdit.data(), m_label.data()};
    for (QWidget *part : parts) {
        if (part && !part->parent())
            delete part;
    }
}

void ForTimeTWidget::slotSetUnsetChBox()
{
    if (m_checkBox->isChecked()) {
        m_dateTimeEdit->setEnabled(false);
        emit signalChBoxState(true);
    } else {
        m_dateTimeEdit->setEnabled(true);
        emit signalChBoxState(false);
    }
}
