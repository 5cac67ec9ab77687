// The engine must not allocate on the audio thread once warmed up with steady
// parameters. A replaced global operator new counts the allocations made on this
// thread while armed, and so does malloc and its relatives, which the FFT and
// matrix libraries call directly.
#include "reverb/engine/QRT3DReverbImpl.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingArmed = false;
thread_local long allocationCount = 0;

struct CountAllocations
{
    CountAllocations() { countingArmed = true; allocationCount = 0; }
    ~CountAllocations() { countingArmed = false; }
    long count() const { return allocationCount; }
};
} // namespace

extern "C"
{
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    return __libc_malloc(bytes);
}

void free(void* p)
{
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    return __libc_calloc(count, bytes);
}

void* realloc(void* p, std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    return __libc_realloc(p, bytes);
}

void* memalign(std::size_t alignment, std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    return __libc_memalign(alignment, bytes);
}

void* aligned_alloc(std::size_t alignment, std::size_t bytes)
{
    return memalign(alignment, bytes);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t bytes)
{
    void* p = memalign(alignment, bytes);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}

void* operator new(std::size_t bytes)
{
    if (countingArmed)
        ++allocationCount;
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
struct Shape
{
    int lines, sources, speakers;
};
} // namespace

TEST(ReverbEngineAllocation, SteadyParametersProcessWithoutAllocating)
{
    const Shape shapes[] = { { 8, 1, 2 }, { 16, 16, 12 }, { 64, 8, 22 } };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.lines);
        QRT3DReverbImpl engine;
        engine.setUpdateInterval(64);
        engine.setup(1, 256);
        engine.setRoomParameter(14, shape.lines);
        engine.setRoomParameter(29, shape.sources);
        engine.setRoomParameter(30, shape.speakers);

        const int block = 512;
        const std::vector<float> in = TestSignals::noise(static_cast<std::size_t>(shape.sources * block), 5);
        std::vector<float> out(static_cast<std::size_t>(shape.speakers * block));
        std::vector<float> out2(static_cast<std::size_t>(shape.speakers * block));
        for (int b = 0; b < 8; ++b)
            engine.process(block, in.data(), out.data(), out2.data());
        ASSERT_EQ(engine.getInputChannels(), shape.sources);

        long allocations = 0;
        {
            const CountAllocations counting;
            for (int b = 0; b < 50; ++b)
                engine.process(block, in.data(), out.data(), out2.data());
            // Blocks shorter than the interval, as a host may send.
            for (int b = 0; b < 50; ++b)
                engine.process(32, in.data(), out.data(), out2.data());
            allocations = counting.count();
        }
        EXPECT_EQ(allocations, 0);
    }
}
