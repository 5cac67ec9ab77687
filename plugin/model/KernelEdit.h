#pragma once

#include "plugin/model/AutomatableParameter.h"

#include <mutex>

// One edit of what the audio thread reads: the kernel lock for its length
// (unless the caller holds it already) and, once the lock is released, the
// host told of the lane values it changed. Signals for the editor go out after
// the edit's scope, never inside it.
class KernelEdit
{
public:
    explicit KernelEdit(std::mutex& kernelLock, bool lock = true) : guard(kernelLock, std::defer_lock)
    {
        if (lock)
            guard.lock();
    }

private:
    AutomatableParameter::DeferredLaneOutput lanes; // destroyed after the guard, so outside the lock
    std::unique_lock<std::mutex> guard;
};
