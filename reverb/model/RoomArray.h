#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// Capacity that the room model's growth rule gives for `needed` elements,
// starting from `capacity`: at least 16, doubled until it holds `needed`; a
// capacity of 2^30 or more jumps to the int32 maximum instead of doubling.
// A need beyond the int32 range cannot be met and throws std::bad_alloc.
std::int32_t roomArrayGrownCapacity(std::int32_t capacity, std::int64_t needed);

// The growable, column-major numeric array of the room model. Element (r, c)
// of a matrix lies at r + c * rows. An array either owns its block or views
// storage it does not own (capacity == size, never freed here). Elements must
// be trivially copyable: doubles, int32 indices, complex pairs, 3 x 3 blocks.
//
// Up to three dimensions are kept (cube grids); a vector has one dimension
// and counts as one column. Copies are deep; assigning to a view makes it an
// owned copy and leaves the viewed storage alone.
template <typename T = double>
class RoomArray
{
    static_assert(std::is_trivially_copyable<T>::value, "RoomArray holds plain numeric elements");

public:
    RoomArray() = default;
    ~RoomArray() { freeBlock(); }

    RoomArray(const RoomArray& other) { *this = other; }
    RoomArray& operator=(const RoomArray& other)
    {
        if (this == &other)
            return *this;
        if (capacityElements < other.count || ! ownsData)
        {
            RoomArray fresh;
            fresh.reserve(other.count);
            swap(fresh);
        }
        if (other.count > 0)
            std::memcpy(storage, other.storage, sizeof(T) * static_cast<std::size_t>(other.count));
        count = other.count;
        dimensionCount = other.dimensionCount;
        for (int d = 0; d < maxDimensions; ++d)
            sizes[d] = other.sizes[d];
        return *this;
    }

    RoomArray(RoomArray&& other) noexcept { swap(other); }
    RoomArray& operator=(RoomArray&& other) noexcept
    {
        if (this != &other)
        {
            RoomArray gone(std::move(*this));
            swap(other);
        }
        return *this;
    }

    // A non-owning vector view of count elements at data.
    static RoomArray view(T* data, std::int32_t elements)
    {
        RoomArray array;
        array.storage = data;
        array.count = elements < 0 ? 0 : elements;
        array.capacityElements = array.count;
        array.dimensionCount = 1;
        array.sizes[0] = array.count;
        return array;
    }

    void swap(RoomArray& other) noexcept
    {
        std::swap(storage, other.storage);
        std::swap(count, other.count);
        std::swap(capacityElements, other.capacityElements);
        std::swap(ownsData, other.ownsData);
        std::swap(dimensionCount, other.dimensionCount);
        for (int d = 0; d < maxDimensions; ++d)
            std::swap(sizes[d], other.sizes[d]);
    }

    // Exact reservation: a block of n elements when the capacity is smaller;
    // the elements in use move over. A negative n fails with std::bad_alloc
    // and leaves the array as it was.
    void reserve(std::int32_t n)
    {
        if (n < 0)
            throw std::bad_alloc();
        if (capacityElements >= n)
            return;
        T* block = static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(n)));
        if (count > 0)
            std::memcpy(block, storage, sizeof(T) * static_cast<std::size_t>(count));
        freeBlock();
        storage = block;
        capacityElements = n;
        ownsData = true;
    }

    // Grows by the room model's rule so that n elements fit.
    void ensureCapacity(std::int64_t n)
    {
        if (n > capacityElements)
            reserve(roomArrayGrownCapacity(capacityElements, n));
    }

    // Shape changes keep the leading contents and do not clear anything.
    // Negative sizes count as 0.
    void setSize1D(std::int32_t n)
    {
        n = nonNegative(n);
        ensureCapacity(n);
        dimensionCount = 1;
        sizes[0] = n;
        sizes[1] = sizes[2] = 1;
        count = n;
    }

    void setSize2D(std::int32_t rows, std::int32_t cols)
    {
        rows = nonNegative(rows);
        cols = nonNegative(cols);
        const std::int64_t n = std::int64_t(rows) * cols;
        ensureCapacity(n);
        dimensionCount = 2;
        sizes[0] = rows;
        sizes[1] = cols;
        sizes[2] = 1;
        count = static_cast<std::int32_t>(n);
    }

    void setSize3D(std::int32_t n0, std::int32_t n1, std::int32_t n2)
    {
        n0 = nonNegative(n0);
        n1 = nonNegative(n1);
        n2 = nonNegative(n2);
        const std::int64_t n01 = std::int64_t(n0) * n1;
        const std::int64_t n = n01 * n2;
        if (n01 > std::numeric_limits<std::int32_t>::max())
            throw std::bad_alloc();
        ensureCapacity(n);
        dimensionCount = 3;
        sizes[0] = n0;
        sizes[1] = n1;
        sizes[2] = n2;
        count = static_cast<std::int32_t>(n);
    }

    // Sizes 1 x n, the shape of a row vector.
    void setSizeRow(std::int32_t n) { setSize2D(1, n); }

    // Back to the empty state, freeing an owned block.
    void clear() noexcept
    {
        freeBlock();
        storage = nullptr;
        count = capacityElements = 0;
        ownsData = false;
        dimensionCount = 1;
        sizes[0] = 0;
        sizes[1] = sizes[2] = 1;
    }

    void fill(const T& value) noexcept
    {
        for (std::int32_t i = 0; i < count; ++i)
            storage[i] = value;
    }

    T* data() noexcept { return storage; }
    const T* data() const noexcept { return storage; }
    std::int32_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    std::int32_t capacity() const noexcept { return capacityElements; }
    bool ownsBlock() const noexcept { return ownsData; }

    int numDimensions() const noexcept { return dimensionCount; }
    std::int32_t dimension(int d) const noexcept { return d >= 0 && d < maxDimensions ? sizes[d] : 1; }
    std::int32_t rows() const noexcept { return sizes[0]; }
    std::int32_t cols() const noexcept { return sizes[1]; }

    // Same count, rows and values (NaN never matches, so a cache holding one rebuilds).
    bool sameValuesAs(const RoomArray& other) const noexcept
    {
        if (count != other.count || sizes[0] != other.sizes[0])
            return false;
        for (std::int32_t i = 0; i < count; ++i)
            if (! (storage[i] == other.storage[i]))
                return false;
        return true;
    }

    T& operator[](std::int32_t i) noexcept { return storage[i]; }
    const T& operator[](std::int32_t i) const noexcept { return storage[i]; }
    T& operator()(std::int32_t r, std::int32_t c) noexcept { return storage[r + c * sizes[0]]; }
    const T& operator()(std::int32_t r, std::int32_t c) const noexcept { return storage[r + c * sizes[0]]; }

    T* begin() noexcept { return storage; }
    T* end() noexcept { return storage + count; }
    const T* begin() const noexcept { return storage; }
    const T* end() const noexcept { return storage + count; }

private:
    static constexpr int maxDimensions = 3;

    static std::int32_t nonNegative(std::int32_t n) noexcept { return n < 0 ? 0 : n; }

    void freeBlock() noexcept
    {
        if (ownsData && storage != nullptr)
            ::operator delete(storage);
    }

    T* storage = nullptr;
    std::int32_t count = 0;
    std::int32_t capacityElements = 0;
    bool ownsData = false;
    int dimensionCount = 1;
    std::int32_t sizes[maxDimensions] = { 0, 1, 1 };
};
