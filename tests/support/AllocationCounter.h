#pragma once

// Counts the allocations this thread makes while a CountAllocations lives:
// operator new and malloc with its relatives (FFT and matrix libraries call
// malloc directly). Link the test executable with tessaril_test_allocation_counter.
namespace AllocationCounter
{
void arm() noexcept;
void disarm() noexcept;
long count() noexcept;
// Blocks this thread gave back (free and delete) meanwhile.
long releases() noexcept;
} // namespace AllocationCounter

struct CountAllocations
{
    CountAllocations() { AllocationCounter::arm(); }
    ~CountAllocations() { AllocationCounter::disarm(); }
    long count() const { return AllocationCounter::count(); }
    long releases() const { return AllocationCounter::releases(); }
};
