/*
 * Holds what every link shares: counter getters, do-nothing defaults for optional operations, and
 * the state change that listeners follow. Derived classes fill the protected counters and
 * implement opening and closing. The reconnect slot and the abort path reach that code through the
 * virtual HW_init and HW_close.
 */
#include "transport/abstract_connector.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>

#include <cstdlib>

AbstractConnector::AbstractConnector(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<AbstractConnector::HWState>("AbstractConnector::HWState");
}

AbstractConnector::~AbstractConnector() = default;

quint32 AbstractConnector::readerDataCount()
{
    return m_lastPacketSize;
}

quint64 AbstractConnector::receiveCount()
{
    return m_receiveCount;
}

quint64 AbstractConnector::receiveCANCount()
{
    return m_receiveCANCount;
}

quint64 AbstractConnector::transmitCount()
{
    return m_transmitCount;
}

void AbstractConnector::setPortName(QString name)
{
    Q_UNUSED(name)
}

int AbstractConnector::can_HW_send_message(tag_can_message *msg)
{
    Q_UNUSED(msg)
    return 0;
}

void AbstractConnector::changeState(AbstractConnector::HWState newState)
{
    // Stored before the signal goes out, so a slot that calls state() already sees the new value.
    m_state = newState;
    emit stateChanges(newState);
}

void AbstractConnector::handleReconnectTimeout()
{
    if (m_state == HW_ERROR)
        HW_init();
}

void AbstractConnector::abortBtnHandle()
{
    HW_close();
    // HW_close may itself announce HW_NOTINIT, as the AX.25 connector does, so HW_ERROR is set
    // after it to be the last state listeners see.
    changeState(HW_ERROR);
    emit abort_app();
    std::exit(-1);
}

int AbstractConnector::show_devices_dialog(QStringList devices)
{
    QDialog dialog;
    auto *gridLayout = new QGridLayout(&dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    auto *comboBox = new QComboBox(&dialog);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    gridLayout->addWidget(comboBox, 0, 0);
    auto *buttonBox = new QDialogButtonBox(&dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    gridLayout->addWidget(buttonBox, 1, 0);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    for (const QString &device : devices)
        comboBox->addItem(device);
    dialog.exec();
    // Read whichever way the dialog was closed; the result of exec() plays no part.
    return comboBox->currentIndex();
}
