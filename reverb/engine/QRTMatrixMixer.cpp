#include "reverb/engine/QRTMatrixMixer.h"

#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>

QRTMatrixMixer::QRTMatrixMixer()
{
    rampA.reserve(expectedMaxChunk);
    rampB.reserve(expectedMaxChunk);
}

void QRTMatrixMixer::setMatrix(const QRTFloatMatrix& m)
{
    if (m.rows == current.rows && m.cols == current.cols)
    {
        previous = current;
        current = m;
    }
    else
    {
        current = m;
        previous = m;
        productCurrent.data.reserve(static_cast<std::size_t>(expectedMaxChunk) * std::max(0, m.cols));
        productPrevious.data.reserve(static_cast<std::size_t>(expectedMaxChunk) * std::max(0, m.cols));
        multiplier.prepare(expectedMaxChunk, m.cols, m.rows);
    }
    crossfadePosition = 0;
}

void QRTMatrixMixer::setCrossfade(int enabled, int length)
{
    crossfadeEnabled = enabled;
    if (enabled == 1 && length != crossfadeLength)
    {
        crossfadeLength = std::max(0, length);
        fadeIn.resize(static_cast<std::size_t>(crossfadeLength));
        fadeOut.resize(static_cast<std::size_t>(crossfadeLength));
        for (int i = 0; i < crossfadeLength; ++i)
        {
            // i / (L - 1) would be 0 / 0 for L = 1; a single step lands on the new matrix.
            fadeIn[static_cast<std::size_t>(i)]
                = crossfadeLength > 1 ? static_cast<float>(i) / static_cast<float>(crossfadeLength - 1) : 1.0f;
            fadeOut[static_cast<std::size_t>(i)] = 1.0f - fadeIn[static_cast<std::size_t>(i)];
        }
    }
}

bool QRTMatrixMixer::isFading() const noexcept
{
    return crossfadeEnabled != 0 && crossfadeLength > 1 && crossfadePosition < crossfadeLength
           && static_cast<int>(fadeIn.size()) == crossfadeLength;
}

void QRTMatrixMixer::apply(const QRTFloatMatrix& x, QRTFloatMatrix& y) noexcept
{
    const Platform::ScopedFlushToZero flushToZero;
    const int f = x.rows;
    if (isFading())
    {
        productCurrent.resize(y.rows, y.cols);
        productPrevious.resize(y.rows, y.cols);
        rampA.resize(static_cast<std::size_t>(y.rows));
        rampB.resize(static_cast<std::size_t>(y.rows));
        QRTFloatMatrix::multiply(productCurrent, x, current.data, multiplier);
        QRTFloatMatrix::multiply(productPrevious, x, previous.data, multiplier);

        const int pos = crossfadePosition;
        const int rows = y.rows;
        const int remaining = crossfadeLength - pos;
        if (rows < remaining)
        {
            Platform::copy(fadeIn.data() + pos, rampA.data(), rows);
            Platform::copy(fadeOut.data() + pos, rampB.data(), rows);
        }
        else
        {
            Platform::fill(1.0f, rampA.data(), rows);
            Platform::fill(0.0f, rampB.data(), rows);
            Platform::copy(fadeIn.data() + pos, rampA.data(), remaining);
            Platform::copy(fadeOut.data() + pos, rampB.data(), remaining);
        }
        productCurrent.scaleRows(rampA);
        productPrevious.scaleRows(rampB);
        const int count = static_cast<int>(std::min(y.data.size(), productCurrent.data.size()));
        Platform::add(productCurrent.data.data(), productPrevious.data.data(), y.data.data(), count);
    }
    else
    {
        QRTFloatMatrix::multiply(y, x, current.data, multiplier);
    }
    crossfadePosition = std::min(crossfadePosition + std::max(0, f), std::max(0, crossfadeLength));
}
