#pragma once

#include "reverb/engine/QRTFloatMatrix.h"

#include "platform/MatrixMultiply.h"

// Multiplies a chunk of channel signals by a mixing matrix. After a matrix of
// the same size replaces the current one, the output crossfades sample by
// sample from the old matrix's result to the new one's over crossfadeLength
// samples, so that room changes do not click. Audio thread only, apart from
// construction.
class QRTMatrixMixer
{
public:
    QRTMatrixMixer();

    // Same size as the current matrix: the current one becomes the crossfade
    // source. Another size switches at once. Either way the crossfade restarts,
    // except for a matrix equal to the current one, which changes nothing (a
    // running crossfade goes on). Allocates only when the matrix grows.
    void setMatrix(const QRTFloatMatrix& m);

    // Switches to m at once, as a matrix of another size does (allocating
    // only when m is larger than any before).
    void restart(const QRTFloatMatrix& m);

    // enabled nonzero: changes are crossfaded over length samples. Lengths
    // below 2 leave nothing to fade over, so changes then jump.
    void setCrossfade(int enabled, int length);

    // Y = X * matrix (X: f x K, Y: f x N, sized by the caller; overwritten).
    void apply(const QRTFloatMatrix& x, QRTFloatMatrix& y) noexcept;
    // The same into `cols` columns of rows(X) values, `stride` floats apart
    // (stride >= rows(X)), starting at y: a block's channels written in place.
    void apply(const QRTFloatMatrix& x, float* y, int cols, int stride) noexcept;

    const QRTFloatMatrix& getCurrent() const noexcept { return current; }
    int getCrossfadePosition() const noexcept { return crossfadePosition; }

    // Moves a pending crossfade on by `samples` that were not processed.
    void skipSilence(long samples) noexcept;

    // Chunks up to this length never allocate (the engine's chunks are <= 256).
    static constexpr int expectedMaxChunk = 256;

    // Rows (inputs) that differ between the crossfade's two matrices while
    // only a few do, else -1 (the whole product is faded).
    int getChangedRowCount() const noexcept { return changedRowCount; }

    // True while the current matrix is applied as a sparse product.
    bool isSparse() const noexcept { return currentSparse.usable; }

private:
    // Where a product goes: cols columns of rows values, stride apart.
    struct Output
    {
        float* data;
        int rows, cols, stride;
        float* column(int c) const noexcept { return data + static_cast<long>(c) * stride; }
    };

    // The nonzero gains of a mixing matrix, input by input: panning matrices
    // reach a few speakers per source or line, so adding those columns costs
    // a small part of the dense product.
    struct SparseColumns
    {
        std::vector<int> starts;  // inputs + 1 offsets into outputs and gains
        std::vector<int> outputs;
        std::vector<float> gains;
        bool usable = false;

        void reserve(int inputs, int outputs);
        // Unusable when more than an eighth of the gains are nonzero (the dense
        // product is then as fast) or they exceed the reserved room.
        void build(const QRTFloatMatrix& m) noexcept;
        // y = x * m for x: f x inputs, y: f x outputs.
        void apply(const QRTFloatMatrix& x, const Output& y) const noexcept;
    };

    // y = x * (current or previous), sparse where it can be.
    void product(const QRTFloatMatrix& x, const Output& y, bool ofCurrent) noexcept;
    void applyTo(const QRTFloatMatrix& x, const Output& y) noexcept;
    bool isFading() const noexcept;
    void findChangedRows();
    static int sparseRowLimit(int inputs) noexcept { return inputs / 4; }

    QRTFloatMatrix current, previous;
    std::vector<float> fadeIn, fadeOut;
    QRTFloatMatrix productCurrent, productPrevious;
    std::vector<float> rampA, rampB;
    int crossfadeLength = 0;
    int crossfadePosition = 0;
    int crossfadeEnabled = 0;
    // When a change touches few inputs (one moving source of many), the fade
    // needs only X * current plus the fading-out X_R * (previous - current)_R
    // over the changed rows R: one full product instead of two.
    std::vector<int> changedRows;
    std::vector<unsigned char> rowChanged;
    int changedRowCount = -1;
    QRTFloatMatrix changedDelta;   // |R| x outputs
    QRTFloatMatrix changedInputs;  // chunk x |R|
    SparseColumns currentSparse, previousSparse;
    Platform::MatrixMultiplier multiplier;
};
