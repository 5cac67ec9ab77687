// Frames from another process: decode the payload, classify it and read it
// as a configuration, as the server and the client do.
#include "TestIsolation.h"
#include "link/LinkMessages.h"
#include "link/LinkWireFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TestSupport::isolateFromTheMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (auto element = Link::decodePayload(data, size))
    {
        (void) Link::classify(*element);
        (void) Link::isFromThisHost(*element);
        if (auto config = Link::Messages::readConfigChange(*element))
            (void) Link::Messages::buildConfigChange(*config);
    }
    return 0;
}
