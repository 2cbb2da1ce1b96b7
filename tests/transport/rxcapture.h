#pragma once

// Records what the links deliver through the receive callbacks: while a capture exists, an
// exchange interface (on a connector that does nothing) is the process-wide one, and every
// message it announces is kept with its bytes.

#include "transport/dravinexchangeinterface.h"
#include "transport/nullreader.h"

#include <QByteArray>
#include <QObject>

#include <vector>

struct RxCall {
    dravin_message msg;  // as announced: data pointer null
    QByteArray data;     // the message's bytes
};

class RxCapture
{
public:
    RxCapture()
        : m_interface(&m_reader)
    {
        QObject::connect(&m_interface, &DravinExchangeInterface::dravin_RX_message,
                         [this](dravin_message msg, QByteArray data) {
                             calls.push_back(RxCall{msg, data});
                         });
        dravinIF = &m_interface;
        current() = this;
    }
    ~RxCapture()
    {
        if (dravinIF == &m_interface)
            dravinIF = nullptr;
        if (current() == this)
            current() = nullptr;
    }

    // The capture made last (tests hold one as a member of the test object).
    static RxCapture *&current()
    {
        static RxCapture *capture = nullptr;
        return capture;
    }

    RxCapture(const RxCapture &) = delete;
    RxCapture &operator=(const RxCapture &) = delete;

    std::vector<RxCall> calls;

private:
    NullReader m_reader;
    DravinExchangeInterface m_interface;
};

// What the current capture has recorded.
inline std::vector<RxCall> &rxCalls()
{
    return RxCapture::current()->calls;
}
