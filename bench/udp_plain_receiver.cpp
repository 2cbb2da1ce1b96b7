// The least a receiver of the telemetry stream can do, as the yardstick of the program's cost
// per message: it binds a UDP socket the way the program's link does (any IPv4 address, the
// given port, a 4 MiB receive buffer), reads one datagram a call, and for each message in it
// writes one line with one write() to the file: the time of reception in milliseconds since
// the epoch, source, destination, message id, data length and the data bytes in hex.
//
// Usage: udp_plain_receiver PORT FILE
//   PORT  the port to bind; 0 takes a free one
//   FILE  the file the lines go to (created or emptied)
// Once bound it prints "port N" on standard output; it runs until it is killed.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
constexpr int kHeadBytes = 8;

unsigned le16(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// One line for the message at `m` (its head and `len` data bytes) into `out`; its length.
int formatLine(char *out, size_t room, long long ms, const unsigned char *m, unsigned len)
{
    static const char digits[] = "0123456789ABCDEF";
    int n = std::snprintf(out, room, "%lld;0x%X;0x%X;0x%X;%u;", ms, le16(m + 2), le16(m + 4),
                          le16(m), len);
    if (n < 0 || size_t(n) >= room)
        return -1;
    for (unsigned i = 0; i < len && size_t(n) + 3 < room; ++i) {
        out[n++] = digits[m[kHeadBytes + i] >> 4];
        out[n++] = digits[m[kHeadBytes + i] & 15];
    }
    out[n++] = '\n';
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT FILE\n", argv[0]);
        return 2;
    }
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (out < 0 || fd < 0) {
        std::perror("udp_plain_receiver");
        return 1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[1])));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        std::perror("udp_plain_receiver: bind");
        return 1;
    }
    std::printf("port %u\n", unsigned(ntohs(addr.sin_port)));
    std::fflush(stdout);

    static unsigned char datagram[65536];
    static char line[2 * 65536 + 128];
    for (;;) {
        const ssize_t got = ::recv(fd, datagram, sizeof datagram, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::perror("udp_plain_receiver: recv");
            return 1;
        }
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        const long long ms = (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
        // The messages of the datagram, one after another; a cut-off rest is left.
        size_t at = 0;
        while (at + kHeadBytes <= size_t(got)) {
            const unsigned dataLen = le16(datagram + at + 6);
            if (at + kHeadBytes + dataLen > size_t(got))
                break;
            const int n = formatLine(line, sizeof line, ms, datagram + at, dataLen);
            if (n > 0 && ::write(out, line, size_t(n)) != n) {
                std::perror("udp_plain_receiver: write");
                return 1;
            }
            at += kHeadBytes + dataLen;
        }
    }
}
