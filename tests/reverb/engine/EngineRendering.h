#pragma once

#include "reverb/engine/QRT3DReverbImpl.h"

#include <algorithm>
#include <vector>

// Runs an engine block by block over planar per-source signals and collects
// its dry and wet channels.
struct EngineRendering
{
    static constexpr int maxChannels = 256;

    std::vector<std::vector<float>> dry, wet;

    static EngineRendering render(QRT3DReverbImpl& engine, const std::vector<std::vector<float>>& sources,
                                  long length, int block)
    {
        EngineRendering result;
        std::vector<float> in, out, out2;
        for (long start = 0; start < length; start += block)
        {
            const int n = static_cast<int>(std::min<long>(block, length - start));
            // The engine reads as many inputs as the scene it applies at the
            // start of this block has: room for any count, silent past today's.
            const int inputs = engine.getInputChannels();
            in.assign(static_cast<std::size_t>(std::max(inputs, maxChannels)) * n, 0.0f);
            for (int s = 0; s < inputs && s < static_cast<int>(sources.size()); ++s)
                for (int k = 0; k < n; ++k)
                {
                    const long t = start + k;
                    if (t < static_cast<long>(sources[static_cast<std::size_t>(s)].size()))
                        in[static_cast<std::size_t>(s) * n + k] = sources[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)];
                }
            // The channel counts are those after this block's apply step.
            out.assign(static_cast<std::size_t>(maxChannels) * n, 0.0f);
            out2.assign(static_cast<std::size_t>(maxChannels) * n, 0.0f);
            engine.process(n, in.data(), out.data(), out2.data());
            append(result.dry, out, engine.getDryChannels(), n);
            append(result.wet, out2, engine.getWetChannels(), n);
        }
        return result;
    }

    static std::vector<float> impulse(long length, long at = 0)
    {
        std::vector<float> x(static_cast<std::size_t>(length), 0.0f);
        x[static_cast<std::size_t>(at)] = 1.0f;
        return x;
    }

private:
    static void append(std::vector<std::vector<float>>& channels, const std::vector<float>& block, int count, int n)
    {
        channels.resize(static_cast<std::size_t>(count));
        for (int c = 0; c < count; ++c)
            channels[static_cast<std::size_t>(c)].insert(channels[static_cast<std::size_t>(c)].end(),
                                                         block.begin() + static_cast<long>(c) * n,
                                                         block.begin() + static_cast<long>(c + 1) * n);
    }
};
