// The AGWPE reader: bytes from the packet engine as they arrive on the link's socket.

#include "fuzzsupport.h"
#include "linkfuzz.h"
#include "transport/agwpe.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::feedLink<AGWPE>(fuzz::bytes(data, size));
    return 0;
}
