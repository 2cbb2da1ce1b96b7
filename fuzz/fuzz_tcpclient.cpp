// The message-server client's reader: bytes from the server as they arrive on its socket.

#include "fuzzsupport.h"
#include "transport/DravinTcpClient.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DravinTCPclient client(QStringLiteral("127.0.0.1"), 1);
    fuzz::FedSocket pair;
    pair.feed(client.socket(), fuzz::bytes(data, size));
    return 0;
}
