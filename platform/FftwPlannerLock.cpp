#include "platform/FftwPlannerLock.h"

namespace Platform
{
std::mutex& fftPlannerMutex() noexcept
{
    // Never destroyed: plans held by static objects are released after the
    // other statics have gone, when the plug-in library unloads.
    static auto* mutex = new std::mutex;
    return *mutex;
}

FftwPlannerLock::FftwPlannerLock() : lock(fftPlannerMutex())
{
}
} // namespace Platform
