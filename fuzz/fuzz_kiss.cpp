// The KISS stream framer: bytes from the TNC as they arrive on the link's socket.

#include "fuzzsupport.h"
#include "linkfuzz.h"
#include "transport/kiss.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::feedLink<KISS>(fuzz::bytes(data, size));
    return 0;
}
