/*
 * Mixes a stereo pair through four gains that setParameters derives from width and pan. They
 * change at once, with no glide, and process only applies them. A centred position feeds both
 * outputs equally; moving it to one side lowers only the opposite output, before the common norm.
 */
#include "dsp/StageVolumePanning.h"

#include <algorithm>
#include <cmath>

namespace DUVOKZ
{
void StageVolumePanning::setParameters(const StageVolumePanningParamType& p, bool)
{
    params = p;
    // A negative width could zero the normalising denominator; NaN would pass
    // through the clamps. Both fall back to the neutral values.
    const float w = std::isfinite(p.widthPercent) ? std::max(0.0f, p.widthPercent) * 0.01f : 1.0f;
    const float pan = std::isfinite(p.pan) ? p.pan : 0.0f;
    const float positionLeft = std::clamp(pan - w, -1.0f, 1.0f);
    const float positionRight = std::clamp(pan + w, -1.0f, 1.0f);

    // The denominator is at least 1, as w is not negative and both positions stay within -1 and 1.
    // Width 100 with pan 0 gives norm 1 and straight-through gains; width 0 with pan 0 gives four
    // gains of 0.8 / 1.5, about 0.533.
    const float norm = (0.25f * w + 1.0f) * 0.8f
                       / ((2.0f - std::abs(positionLeft) - std::abs(positionRight)) * 0.25f * (w + 1.0f) + 1.0f);
    gains.leftToLeft = (1.0f - std::max(0.0f, positionLeft)) * norm;
    gains.leftToRight = (1.0f + std::min(0.0f, positionLeft)) * norm;
    gains.rightToLeft = (1.0f - std::max(0.0f, positionRight)) * norm;
    gains.rightToRight = (1.0f + std::min(0.0f, positionRight)) * norm;
}

void StageVolumePanning::getParameters(StageVolumePanningParamType& out)
{
    out = params;
}

void StageVolumePanning::processSample(float** in, float** out)
{
    process(in, out, 1);
}

void StageVolumePanning::process(float** in, float** out, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = in[0][i];
        const float r = in[1][i];
        out[0][i] = l * gains.leftToLeft + r * gains.rightToLeft;
        out[1][i] = l * gains.leftToRight + r * gains.rightToRight;
    }
}

void StageVolumePanning::reset()
{
    gains = Gains{};
    params = StageVolumePanningParamType{};
}
} // namespace DUVOKZ
