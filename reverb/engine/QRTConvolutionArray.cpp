#include "reverb/engine/QRTConvolutionArray.h"

#include <algorithm>

void QRTConvolutionArray::transformFilters() noexcept
{
    // The forward transform covers numInputs responses at a time.
    for (int c = 0; c < columns; ++c)
        forwardTransform.forward(paddedResponses.data() + static_cast<std::size_t>(c) * numInputs * fftLength,
                                 filterSpectrum(c * numInputs));
    // Eight channels at a time across a vector's lanes where the length
    // allows: a power of two, so the spectra carry the 1 / 2L already.
    if (numInputs == numOutputs && lanes.prepare(blockLength, numInputs))
        lanes.setResponseSpectra(filterSpectrum(0), spectrumDistance, fftLength);
    else
        lanes.prepare(0, 0);
}

void QRTConvolutionArray::multiplySpectra() noexcept
{
    const int channels = std::min(numInputs, numOutputs);
    for (int i = 0; i < channels; ++i)
        Platform::multiplyComplex(inputSpectrum(i), filterSpectrum(i), outputSpectrum(i), bins);
    for (int i = channels; i < numOutputs; ++i)
        std::fill(outputSpectrum(i), outputSpectrum(i) + bins, Platform::Complex(0.0f, 0.0f));
}
