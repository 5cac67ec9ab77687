#pragma once

#include <mutex>

namespace Platform
{
// FFTW's planner and plan destruction share global state and are not
// thread-safe; executing a finished plan is. Every plan made or destroyed in
// platform/ holds this one lock, whichever transform it belongs to.
// The one process-wide planner mutex (several plug-in instances may prepare at once).
std::mutex& fftPlannerMutex() noexcept;

class FftwPlannerLock
{
public:
    FftwPlannerLock();

private:
    std::lock_guard<std::mutex> lock;
};
} // namespace Platform
