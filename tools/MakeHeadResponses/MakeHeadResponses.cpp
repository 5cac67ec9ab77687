// Builds the embedded head-related impulse responses from a SOFA measurement set.
//
//   tessaril_make_head_responses [input.sofa] [output folder]
//
// Defaults: the MIT KEMAR normal-pinna set that Debian's libmysofa1 installs,
// written to resources/hrir. For each of the 32 renderer directions the
// measurement nearest in angle is taken (the set reaches down to -40 degrees
// only, so the lower directions use the lowest ring), resampled as a signal
// with soxr's very-high-quality filter to each of the six rates and zero-padded
// to the table length. The output is one 64-channel 32-bit float WAV per rate:
// channel 2d is direction d's left ear, 2d + 1 its right ear. The renderer's
// per-direction gains and filters are applied at load time, not here.
#include "dsp/HeadResponseTables.h"

#include <mysofa.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* defaultSofaPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

void put16(std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }
void put32(std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }

// WAVE_FORMAT_EXTENSIBLE with the IEEE float sub-format: required above two channels.
bool writeWav(const std::string& path, int sampleRate, int channels, const std::vector<float>& interleaved)
{
    std::ofstream out(path, std::ios::binary);
    if (! out)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
    out.write("RIFF", 4);
    put32(out, 4 + (8 + 40) + (8 + dataBytes));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    put32(out, 40);
    put16(out, 0xFFFE);
    put16(out, static_cast<uint16_t>(channels));
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate * channels * 4));
    put16(out, static_cast<uint16_t>(channels * 4));
    put16(out, 32);
    put16(out, 22);
    put16(out, 32);
    put32(out, 0); // no speaker positions: the channels are ears of directions
    static const unsigned char floatSubFormat[16] = { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                      0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    out.write(reinterpret_cast<const char*>(floatSubFormat), 16);
    out.write("data", 4);
    put32(out, dataBytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), dataBytes);
    return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string sofaPath = argc > 1 ? argv[1] : defaultSofaPath;
    const std::string outputFolder = argc > 2 ? argv[2] : "resources/hrir";

    int error = 0;
    MYSOFA_HRTF* hrtf = mysofa_load(sofaPath.c_str(), &error);
    if (hrtf == nullptr || error != MYSOFA_OK || mysofa_check(hrtf) != MYSOFA_OK)
    {
        std::fprintf(stderr, "cannot read %s (error %d)\n", sofaPath.c_str(), error);
        return 1;
    }
    if (hrtf->R != 2 || hrtf->DataSamplingRate.elements < 1)
    {
        std::fprintf(stderr, "%s: expected two receivers\n", sofaPath.c_str());
        return 1;
    }
    mysofa_tocartesian(hrtf);
    const double sourceRate = hrtf->DataSamplingRate.values[0];
    const int taps = static_cast<int>(hrtf->N);

    // Nearest measurement per direction. Our azimuth grows to the right; the
    // measurement's y axis points left, which the point's sign already gives.
    int nearest[Duvo::numHeadDirections];
    for (int d = 0; d < Duvo::numHeadDirections; ++d)
    {
        const double az = Duvo::headDirectionAngles[d].azimuthDegrees * M_PI / 180.0;
        const double el = Duvo::headDirectionAngles[d].elevationDegrees * M_PI / 180.0;
        const double x = std::cos(el) * std::cos(az), y = -std::cos(el) * std::sin(az), z = std::sin(el);
        double best = -2.0;
        for (unsigned m = 0; m < hrtf->M; ++m)
        {
            const float* p = hrtf->SourcePosition.values + 3 * m;
            const double norm = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
            const double cosine = (x * p[0] + y * p[1] + z * p[2]) / norm;
            // Ties (the lower pole is equally far from the whole lowest ring) go to
            // the first measurement, straight ahead, which keeps the pole symmetric.
            if (cosine > best + 1e-6)
            {
                best = cosine;
                nearest[d] = static_cast<int>(m);
            }
        }
        std::printf("direction %2d (%6.1f, %5.1f): measurement %3d, %.1f degrees away\n", d,
                    Duvo::headDirectionAngles[d].azimuthDegrees, Duvo::headDirectionAngles[d].elevationDegrees,
                    nearest[d], std::acos(std::min(1.0, best)) * 180.0 / M_PI);
    }

    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    for (int r = 0; r < Duvo::numHeadResponseRates; ++r)
    {
        const int rate = Duvo::headResponseRates[r];
        const int length = Duvo::headResponseLengths[r];
        // Pad the source to the full 42 ms first so the resampler's tail stays inside the table.
        const int paddedSource = static_cast<int>(std::ceil(length * sourceRate / rate));
        const int channels = 2 * Duvo::numHeadDirections;
        std::vector<float> interleaved(static_cast<size_t>(length) * channels, 0.0f);
        for (int d = 0; d < Duvo::numHeadDirections; ++d)
        {
            for (int ear = 0; ear < 2; ++ear)
            {
                std::vector<float> in(static_cast<size_t>(paddedSource), 0.0f);
                const float* ir = hrtf->DataIR.values + (static_cast<size_t>(nearest[d]) * 2 + ear) * taps;
                std::copy(ir, ir + std::min(taps, paddedSource), in.begin());
                std::vector<float> out(static_cast<size_t>(length), 0.0f);
                size_t produced = 0;
                const soxr_error_t failure = soxr_oneshot(sourceRate, rate, 1, in.data(), in.size(), nullptr,
                                                          out.data(), out.size(), &produced, nullptr, &quality,
                                                          nullptr);
                if (failure != nullptr)
                {
                    std::fprintf(stderr, "resampling to %d Hz failed: %s\n", rate, failure);
                    return 1;
                }
                for (int i = 0; i < length; ++i)
                    interleaved[static_cast<size_t>(i) * channels + 2 * d + ear] = out[static_cast<size_t>(i)];
            }
        }
        const std::string path = outputFolder + "/HeadResponses_" + std::to_string(rate) + ".wav";
        if (! writeWav(path, rate, channels, interleaved))
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    mysofa_free(hrtf);
    return 0;
}
