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
    // source. Another size switches at once. Either way the crossfade restarts.
    // Allocates only when the matrix or the chunk length grows.
    void setMatrix(const QRTFloatMatrix& m);

    // enabled nonzero: changes are crossfaded over length samples. Lengths
    // below 2 leave nothing to fade over, so changes then jump.
    void setCrossfade(int enabled, int length);

    // Y = X * matrix (X: f x K, Y: f x N, sized by the caller; overwritten).
    void apply(const QRTFloatMatrix& x, QRTFloatMatrix& y) noexcept;

    const QRTFloatMatrix& getCurrent() const noexcept { return current; }
    int getCrossfadePosition() const noexcept { return crossfadePosition; }

    // Chunks up to this length never allocate (the engine's chunks are <= 256).
    static constexpr int expectedMaxChunk = 256;

private:
    bool isFading() const noexcept;

    QRTFloatMatrix current, previous;
    std::vector<float> fadeIn, fadeOut;
    QRTFloatMatrix productCurrent, productPrevious;
    std::vector<float> rampA, rampB;
    int crossfadeLength = 0;
    int crossfadePosition = 0;
    int crossfadeEnabled = 0;
    Platform::MatrixMultiplier multiplier;
};
