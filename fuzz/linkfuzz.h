#pragma once

// The AX.25 link readers (KISS, AGWPE) fed from the fuzzer: a fresh link whose socket gets the
// fuzzer's bytes as bytes arriving from the packet engine or TNC.

#include "fuzzsupport.h"

#include <QByteArray>
#include <QTcpSocket>

namespace fuzz {

// A link (an AX25_interface subclass) that hands out its socket, so that a FedSocket can
// attach it.
template <class Link>
class FedLink : public Link
{
public:
    FedLink() : Link("GROUND", "BOARD", 0, 1) {}
    QTcpSocket *linkSocket() const { return this->socket; }
};

// Feeds the bytes to a new link of type `Link` through its socket; every byte has reached the
// link's readyRead handler when this returns.
template <class Link>
void feedLink(const QByteArray &content)
{
    FedLink<Link> link;
    FedSocket pair;
    pair.feed(link.linkSocket(), content);
}

} // namespace fuzz
