#pragma once

#include "transport/abstract_connector.h"

// The connector that does nothing: it never opens a link and sends nothing.
class NullReader : public AbstractConnector
{
    Q_OBJECT
public:
    explicit NullReader(QObject *parent = nullptr);

    void HW_init() override;
    void HW_close() override;
    quint32 readerDataCount() override;
    qint64 dravin_send_message(tag_dravin_message *msg) override;
};
