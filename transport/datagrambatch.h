#pragma once

// Datagrams read from a socket many at a time, with one system call (recvmmsg) where the system
// offers it.
//
// Every slot holds the largest IPv4 datagram, so nothing read is ever cut short. The slots are
// allocated once, at the first read, and the system only backs the pages datagrams are written
// into. Where the build or the running system has no such call, receive() reads nothing and the
// caller reads datagrams one at a time instead.

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class DatagramBatch
{
public:
    static constexpr int kCapacity = 16;     // datagrams one call reads at most
    static constexpr int kSlotBytes = 65536; // room for the largest IPv4 datagram (65 507)

    DatagramBatch();
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch &) = delete;
    DatagramBatch &operator=(const DatagramBatch &) = delete;

    // Whether this build reads several datagrams with one call (the running system may still
    // refuse it; receive() then reads nothing from then on).
    static bool compiledIn();

    // Reads, without waiting, up to `most` (1 to kCapacity) datagrams that wait at the socket
    // `fd`. Returns how many were read: 0 when none waited, on any error of the socket (a UDP
    // socket reports an ICMP answer to a datagram it sent this way; it is no error of the
    // link), or when batch reading is unavailable.
    int receive(qintptr fd, int most);

    // Datagram i of the last receive(), as bytes of its own (0 <= i < what it returned).
    QByteArray at(int i) const;
    // Of the datagrams the last receive() read: their bytes together, and the largest.
    qint64 bytesRead() const { return m_bytes; }
    int largestRead() const { return m_largest; }

private:
    struct Headers;

    std::unique_ptr<char[]> m_slots;
    std::unique_ptr<Headers> m_headers;
    qint64 m_bytes = 0;
    int m_largest = 0;
    bool m_refused = false; // the running system has no such call
};
