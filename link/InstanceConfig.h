#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Link
{
// The groups and objects a client announces. The block pointers point into the
// mapping of the process that holds the record and are null until it is mapped.
struct InstanceConfig
{
    struct Object
    {
        std::string name;
        float* audio = nullptr;
        std::int32_t azimuthRate = 1;
        float* azimuth = nullptr;
        std::int32_t elevationRate = 1;
        float* elevation = nullptr;
        std::int32_t distanceRate = 1;
        float* distance = nullptr;
    };

    struct Group
    {
        std::string name;
        std::string formatName;
        std::int32_t flow = 0;
        std::vector<Object> objects;
    };

    std::vector<Group> groups;

    std::size_t getNumObjects() const noexcept
    {
        std::size_t n = 0;
        for (const auto& group : groups)
            n += group.objects.size();
        return n;
    }
};
} // namespace Link

namespace NSDK
{
using InstanceConfig = Link::InstanceConfig;
}

namespace SNSDK
{
using InstanceConfig = Link::InstanceConfig;
}
