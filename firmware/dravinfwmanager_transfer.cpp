// The firmware manager's side of the transfer: the Transmit button through its states (idle,
// running, paused), the history model's received records handed to the engine in every state
// but Paused, and the engine's records put into the history, which sends them.

#include "firmware/dravinfwmanager.h"

#include "firmware/fwtransferengine.h"
#include "model/dravintablerecord.h"
#include "tables/dravintablemodel.h"
#include "tables/historyroute.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>

void DravinFWManager::m_recordToHistory(const QSharedPointer<DravinTableRecord> &rec)
{
    sendThroughHistory(m_historyModel, rec);
}

void DravinFWManager::slotTimeoutSend()
{
    m_engine->sendNext();
}

void DravinFWManager::slotIncomingMsgHandle(const QSharedPointer<DravinTableRecord> &rec_ptr)
{
    if (!rec_ptr) {
        qCritical().noquote() << "Error: DravinFWManager::slotIncomingMsgHandle: empty record.";
        return;
    }
    m_engine->acknowledge(*rec_ptr);
}

// ---- Pause, resume, finish, cancel --------------------------------------------------------

void DravinFWManager::m_setTransmitTarget(void (DravinFWManager::*slot)(), const QString &text)
{
    if (!m_pTransmitButton)
        return;
    disconnect(m_transmitConnection);
    m_transmitConnection = connect(m_pTransmitButton, &QPushButton::released, this, slot);
    m_pTransmitButton->setText(text);
}

void DravinFWManager::m_listenForAcks(bool on)
{
    if (on && !m_ackConnection && m_historyModel) {
        m_ackConnection = connect(m_historyModel, &DravinTableModel::signalIncomingMsg, this,
                                  &DravinFWManager::slotIncomingMsgHandle);
    } else if (!on && m_ackConnection) {
        disconnect(m_ackConnection);
    }
}

void DravinFWManager::slotSendDirectPause()
{
    m_listenForAcks(false);
    m_engine->pause();
    m_setTransmitTarget(&DravinFWManager::slotSendDirectResume, tr("Resume"));
}

void DravinFWManager::slotSendDirectResume()
{
    if (!updateFromEditsWrite()) {
        m_refuse(tr("You are trying to start FW update with incorrect parameters!"));
        return;
    }
    m_listenForAcks(true);
    m_engine->resume();
    // The transfer's own status again, in place of a refusal; it goes on from there.
    m_pStatusLabel->setText(m_engine->status());
    m_setTransmitTarget(&DravinFWManager::slotSendDirectPause, tr("Pause"));
}

void DravinFWManager::slotSendDirectFinished()
{
    m_listenForAcks(true);
    m_setTransmitTarget(&DravinFWManager::slotSendDirectPressed, tr("Transmit file"));
}

void DravinFWManager::slotCancelPressed()
{
    // The engine's finished returns the Transmit button to idle.
    m_engine->cancel();
}
