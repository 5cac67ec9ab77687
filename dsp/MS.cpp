#include "dsp/MS.h"

#include <algorithm>

namespace DUVOKZ
{
void MS::setParameters(const float& width, bool)
{
    widthPercent = width;
    midGain = std::min(100.0f, 200.0f - width) * 0.005f;
    sideGain = std::min(100.0f, width) * 0.005f;
}

void MS::getParameters(float& out)
{
    out = widthPercent;
}

void MS::processSample(float** in, float** out)
{
    process(in, out, 1);
}

void MS::process(float** in, float** out, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = in[0][i];
        const float r = in[1][i];
        const float m = (l + r) * midGain;
        const float s = (l - r) * sideGain;
        out[0][i] = m + s;
        out[1][i] = m - s;
    }
}

void MS::reset()
{
    // The construction state: unity mid and side gains (twice the input, not
    // the neutral width of 100). Owners set a width before they process.
    midGain = 1.0f;
    sideGain = 1.0f;
}
} // namespace DUVOKZ
