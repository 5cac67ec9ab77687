#pragma once

#include "platform/AlignedMemory.h"

#include <vector>

namespace Platform
{
class MatrixMultiplier;
}

// A planar float matrix, column after column: element (r, c) is
// data[r + c * rows]. Signals use one column per channel and one row per
// sample of a chunk; mixing matrices one row per input and one column per
// output channel.
class QRTFloatMatrix
{
public:
    // The two shapes resize knows: a vector (rows = n, one column) and a
    // matrix of (rows, columns).
    enum Kind
    {
        vector = 1,
        matrix = 2
    };

    // Cache-line aligned: the signals' columns are read in whole vectors.
    Platform::AlignedVector<float> data;
    int cols = 0;
    int rows = 0;

    // kind 1: sizes[0] rows, 1 column; kind 2: sizes[0] rows, sizes[1] columns.
    // New elements are 0; capacity is kept, so a size seen before does not
    // allocate. Other kinds, or too few sizes, change nothing; negative sizes
    // count as 0.
    void resize(int kind, const std::vector<int>& sizes);
    void resize(int newRows, int newCols);

    // The elements taken from values; the shape stays (values should hold rows * cols).
    void setData(const std::vector<float>& values) { data.assign(values.begin(), values.end()); }

    float* column(int c) noexcept { return data.data() + static_cast<long>(c) * rows; }
    const float* column(int c) const noexcept { return data.data() + static_cast<long>(c) * rows; }

    // Y = X * B: Y is rows(X) x cols(Y), B the data of a cols(X) x cols(Y)
    // matrix (element (input i, output j) at b[i + j * cols(X)]). Y must be
    // sized by the caller; Y is overwritten. When b holds fewer values than
    // the product needs, Y becomes zero.
    static void multiply(QRTFloatMatrix& y, const QRTFloatMatrix& x, const Platform::AlignedVector<float>& b,
                         Platform::MatrixMultiplier& multiplier) noexcept;
    // The same into `cols` columns of `rows` values, `stride` floats apart
    // (stride >= rows), starting at y.
    static void multiply(float* y, int rows, int cols, int stride, const QRTFloatMatrix& x,
                         const Platform::AlignedVector<float>& b, Platform::MatrixMultiplier& multiplier) noexcept;

    // Every column multiplied element-wise by ramp (rows values).
    void scaleRows(const std::vector<float>& ramp) noexcept;
};
