#pragma once

// Network helpers for test programs that talk to real peers: a network namespace of the test's
// own, so that what the peers send or listen for is reachable from nowhere else, and ports
// that are free at the moment they are picked.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtGlobal>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Set to "inside" in a program that runs in its own network namespace, "unavailable" when
// none could be made.
constexpr const char kPrivateNetEnv[] = "DRAVIN_PRIVATE_NET";

// Runs the test program again inside a new network namespace (unshare -n) after running the
// shell commands `setup` there (the loopback interface brought up, by default). Call it
// first in main(); it returns only when the program goes on where it is: inside the
// namespace, or in the shared network when no namespace can be made.
inline void enterPrivateNetwork(char **argv, const std::string &setup = "ip link set lo up")
{
    if (std::getenv(kPrivateNetEnv))
        return;
    setenv(kPrivateNetEnv, "unavailable", 1);
    const std::string probe = "unshare -n sh -c '" + setup + "' >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
        return;
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return;
    setenv(kPrivateNetEnv, "inside", 1);
    const std::string script = setup + " && exec \"$0\" \"$@\"";
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-n"),
                             const_cast<char *>("sh"), const_cast<char *>("-c"),
                             const_cast<char *>(script.c_str()), self};
    for (char **a = argv + 1; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    // exec failed: stay in the shared network.
    setenv(kPrivateNetEnv, "unavailable", 1);
}

inline bool inPrivateNetwork()
{
    return qgetenv(kPrivateNetEnv) == "inside";
}

inline quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    return probe.localPort();
}

} // namespace testsupport
