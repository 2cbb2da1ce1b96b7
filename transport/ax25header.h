#pragma once

#include <cstdint>

// The 17-byte prefix of every AX.25 frame on the links: the port (KISS command) byte, the
// destination and source address fields (six call-sign bytes shifted left by one bit and an
// SSID byte each), the control byte and the protocol identifier.
struct AX25Header {
    uint8_t port = 0;
    uint8_t destination[6] = {0, 0, 0, 0, 0, 0};
    uint8_t destinationSsid = 0;
    uint8_t source[6] = {0, 0, 0, 0, 0, 0};
    uint8_t sourceSsid = 0;
    uint8_t control = 0;
    uint8_t pid = 0;
};

static_assert(sizeof(AX25Header) == 17, "the AX.25 frame prefix is 17 bytes");
