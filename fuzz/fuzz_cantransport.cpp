// CAN reassembly: every 13 input bytes make one received frame (the frame record as the bus
// driver hands it over); whole messages are delivered as they complete.

#include "transport/dravincantransport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class Sink : public DravinCanTransport::Output
{
public:
    void canSendFrame(tag_can_message *) override {}
    void canMessageComplete(uint16_t, uint16_t) override { ++complete; }
    void canDeliver(tag_dravin_message *msg) override
    {
        // Touches every delivered byte, so a short buffer shows.
        for (uint16_t i = 0; i < msg->length; ++i)
            sum += msg->data[i];
    }
    void canError(uint16_t) override {}

    int complete = 0;
    unsigned sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Sink sink;
    DravinCanTransport transport(sink);
    transport.init();
    constexpr size_t kFrame = sizeof(tag_can_message);
    for (size_t pos = 0; pos + kFrame <= size; pos += kFrame) {
        tag_can_message frame;
        std::memcpy(&frame, data + pos, kFrame);
        transport.receiveFrame(frame);
        while (sink.complete > 0) {
            --sink.complete;
            transport.takeMessage();
        }
    }
    return 0;
}
