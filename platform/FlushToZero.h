#pragma once

namespace Platform
{
// Turns on flush-to-zero and denormals-are-zero for the calling thread and
// restores the previous mode when it goes out of scope. Put one at the top of
// every audio callback: denormal arithmetic in feedback paths costs 100x.
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept;
    ~ScopedFlushToZero() noexcept;

    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    unsigned int previousMode = 0;
    bool changed = false;
};

// Sets flush-to-zero and denormals-are-zero for the calling thread for good.
void enableFlushToZero() noexcept;

// True when both modes are on for the calling thread (always false where the
// processor has no such modes).
bool isFlushToZeroEnabled() noexcept;
} // namespace Platform
