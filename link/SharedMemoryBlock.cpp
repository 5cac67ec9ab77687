/*
 * Builds one client's audio segment in the constructor and points each object's four blocks into
 * it. The steps that report an error come before the first pointer is set, so a failed set-up
 * leaves them all null.
 */
#include "link/SharedMemoryBlock.h"

#include "link/LinkMessages.h"
#include "link/SharedSegmentLayout.h"
#include "platform/SharedMemory.h"

#include <algorithm>
#include <cstring>

namespace Link
{
SharedMemoryBlock::SharedMemoryBlock(const std::string& pipeName, const InstanceConfig& configuration)
    : name("NSDKSHAREDMEM" + pipeName), config(configuration)
{
    // The copied configuration may carry pointers into another segment; clearing them ahead of the
    // early returns keeps them from outliving a failure.
    for (auto& group : config.groups)
        for (auto& object : group.objects)
            object.audio = object.azimuth = object.elevation = object.distance = nullptr;

    const auto numObjects = config.getNumObjects();
    if (numObjects > Messages::maxConfigObjects)
    {
        error = "too many objects";
        return;
    }

    const auto bytes = Segment::sizeBytes(numObjects);
    segment = std::make_unique<Platform::SharedMemorySegment>(name, bytes);
    if (! segment->isValid())
    {
        // Taken before the reset below destroys the segment that reports it.
        error = segment->getError();
        segment.reset();
        return;
    }

    auto* start = static_cast<char*>(segment->data());
    // A fresh set-up: the other end's earlier writes are wiped.
    std::memset(start, 0, static_cast<std::size_t>(bytes));

    std::size_t k = 0;
    for (auto& group : config.groups)
        for (auto& object : group.objects)
        {
            // k runs on across groups, so both ends need the same object order. Object 1 starts at
            // byte 16384 + 65536 = 81920, its azimuth at 98304.
            object.audio = reinterpret_cast<float*>(start + Segment::audioOffset(k++));
            object.azimuth = object.audio + Segment::blockSamples;
            object.elevation = object.azimuth + Segment::blockSamples;
            object.distance = object.elevation + Segment::blockSamples;
            std::fill(object.distance, object.distance + Segment::blockSamples, Segment::initialDistance);
        }

    base = start;
    sizeBytes = static_cast<std::size_t>(bytes);
}

// Defined here because the header only forward-declares the segment type, which unique_ptr needs
// complete to delete.
SharedMemoryBlock::~SharedMemoryBlock() = default;

bool SharedMemoryBlock::wasShrunk() const noexcept
{
    return segment != nullptr && segment->wasShrunk();
}

bool SharedMemoryBlock::removeSegment(const std::string& segmentName) noexcept
{
    return Platform::SharedMemorySegment::remove(segmentName);
}
} // namespace Link
