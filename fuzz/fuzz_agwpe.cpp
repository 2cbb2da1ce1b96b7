// The AGWPE reader: bytes from the packet engine as they arrive on the link's socket.

#include "fuzzsupport.h"
#include "transport/agwpe.h"

namespace {

class FedAgwpe : public AGWPE
{
public:
    FedAgwpe() : AGWPE("GROUND", "BOARD", 0, 1) {}
    QTcpSocket *linkSocket() const { return socket; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FedAgwpe agwpe;
    fuzz::FedSocket pair;
    pair.feed(agwpe.linkSocket(), fuzz::bytes(data, size));
    return 0;
}
