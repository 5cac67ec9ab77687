#pragma once

#include "reverb/engine/QRTMultiConvolution.h"

// D independent channels, channel i convolved with its own response i: the
// engine's loop and output filters of the delay network.
class QRTConvolutionArray : public QRTMultiConvolution
{
public:
    QRTConvolutionArray() = default;

protected:
    void transformFilters() noexcept override;
    void multiplySpectra() noexcept override;
};
