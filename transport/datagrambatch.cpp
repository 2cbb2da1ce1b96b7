/*
 * Reads waiting datagrams into fixed slots of one shared buffer with a single recvmmsg call.
 * receive fills the slots and the totals, then at copies single datagrams out, which must happen
 * before the next receive overwrites them.
 */
#include "transport/datagrambatch.h"

#ifdef DRAVIN_HAVE_RECVMMSG
#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#endif

struct DatagramBatch::Headers {
#ifdef DRAVIN_HAVE_RECVMMSG
    mmsghdr messages[kCapacity];
    iovec pieces[kCapacity];
#endif
};

DatagramBatch::DatagramBatch() = default;

// Defined here, where Headers is a complete type, as unique_ptr needs to delete it.
DatagramBatch::~DatagramBatch() = default;

bool DatagramBatch::compiledIn()
{
#ifdef DRAVIN_HAVE_RECVMMSG
    return true;
#else
    return false;
#endif
}

int DatagramBatch::receive(qintptr fd, int most)
{
    // Cleared before the early returns, so the totals never describe an older read.
    m_bytes = 0;
    m_largest = 0;
#ifdef DRAVIN_HAVE_RECVMMSG
    if (m_refused || fd < 0)
        return 0;
    most = qBound(1, most, kCapacity);
    if (!m_slots) {
        // Not zeroed: the pages stay unbacked until a datagram is written into them.
        m_slots.reset(new char[std::size_t(kCapacity) * kSlotBytes]);
        m_headers.reset(new Headers);
    }
    // Each header is rebuilt for every call, because the system writes its results into them.
    for (int i = 0; i < most; ++i) {
        m_headers->pieces[i].iov_base = m_slots.get() + std::size_t(i) * kSlotBytes;
        m_headers->pieces[i].iov_len = kSlotBytes;
        m_headers->messages[i].msg_hdr = msghdr();
        m_headers->messages[i].msg_hdr.msg_iov = &m_headers->pieces[i];
        m_headers->messages[i].msg_hdr.msg_iovlen = 1;
        m_headers->messages[i].msg_len = 0;
    }
    int got;
    // A signal may interrupt the call before anything is read; it is then simply repeated.
    do {
        got = ::recvmmsg(int(fd), m_headers->messages, unsigned(most), MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // Only a missing system call is remembered; after other errors the next receive tries
        // again.
        if (errno == ENOSYS)
            m_refused = true;
        return 0;
    }
    for (int i = 0; i < got; ++i) {
        const int size = int(m_headers->messages[i].msg_len);
        m_bytes += size;
        m_largest = qMax(m_largest, size);
    }
    return got;
#else
    Q_UNUSED(fd)
    Q_UNUSED(most)
    return 0;
#endif
}

QByteArray DatagramBatch::at(int i) const
{
#ifdef DRAVIN_HAVE_RECVMMSG
    return QByteArray(m_slots.get() + std::size_t(i) * kSlotBytes,
                      int(m_headers->messages[i].msg_len));
#else
    Q_UNUSED(i)
    return QByteArray();
#endif
}
