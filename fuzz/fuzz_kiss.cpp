// The KISS stream framer: bytes from the TNC as they arrive on the link's socket.

#include "fuzzsupport.h"
#include "transport/kiss.h"

namespace {

class FedKiss : public KISS
{
public:
    FedKiss() : KISS("GROUND", "BOARD", 0, 1) {}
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
    FedKiss kiss;
    fuzz::FedSocket pair;
    pair.feed(kiss.linkSocket(), fuzz::bytes(data, size));
    return 0;
}
