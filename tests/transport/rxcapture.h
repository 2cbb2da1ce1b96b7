#pragma once

// The receive callbacks of the links, defined by the test program that includes this header
// (once per program): every call is recorded with a copy of the message's bytes.

#include "ax25header.h"
#include "dravinexchangeinterface.h"

#include <QByteArray>
#include <QtGlobal>

#include <vector>

struct RxCall {
    tag_dravin_message msg;   // as passed, data pointer included
    QByteArray data;          // copy of the bytes at the data pointer
    bool hadHeader = false;   // called through dravin_RX_message_ex with a header
    AX25Header hdr;
};

inline std::vector<RxCall> &rxCalls()
{
    static std::vector<RxCall> calls;
    return calls;
}

inline void recordRxCall(const tag_dravin_message *msg, const AX25Header *hdr)
{
    RxCall call;
    call.msg = *msg;
    if (msg->data)
        call.data = QByteArray(reinterpret_cast<const char *>(msg->data), msg->length);
    call.hadHeader = hdr != nullptr;
    if (hdr)
        call.hdr = *hdr;
    rxCalls().push_back(call);
}

extern "C" void dravin_RX_message_ex(tag_dravin_message *msg, AX25Header *hdr)
{
    recordRxCall(msg, hdr);
}

extern "C" void dravin_RX_message(tag_dravin_message *msg)
{
    recordRxCall(msg, nullptr);
}
