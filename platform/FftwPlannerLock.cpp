#include "platform/FftwPlannerLock.h"

namespace
{
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

namespace Platform
{
FftwPlannerLock::FftwPlannerLock() : lock(plannerMutex())
{
}
} // namespace Platform
