// engine_render: renders an impulse or a noise burst through the 3D reverb
// engine alone and writes the result as a multichannel float WAV (the wet
// channels, then the dry ones), then prints the wet output's decay time per
// octave band.
//
//   engine_render [--sources N] [--lines L] [--speakers M] [--signal impulse|noise]
//                 [--seconds S] [--block B] [--burst S] [--set name=value]... [--out file.wav]
//
// --set takes any parameter name of the engine's table ("RTBand_b3",
// "SpeakerAz_2", "dryWetRatio") or a plain index.
#include "reverb/engine/QRT3DReverbImpl.h"
#include "tools/EngineRender/DecayAnalysis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
// The defaults hold for whatever the command line leaves out. The settings keep their command-line
// order and are applied in it, so the last value given for an index is the one that stands.
struct Options
{
    int sources = 1;
    int lines = 8;
    int speakers = 2;
    bool noise = false;
    double seconds = 3.0;
    double burstSeconds = 0.5;
    int block = 512;
    std::vector<std::pair<int, double>> settings;
    std::string outputPath = "engine_render.wav";
};

// Returns the exit code for a bad command line, so that a caller can report and leave in one
// statement.
int usage(const char* message)
{
    std::fprintf(stderr, "engine_render: %s\n", message);
    std::fprintf(stderr, "usage: engine_render [--sources N] [--lines L] [--speakers M] [--signal impulse|noise]\n"
                         "       [--seconds S] [--burst S] [--block B] [--set name=value]... [--out file.wav]\n");
    return 2;
}

// Accepts the text only as a whole: an empty string leaves end at the start, "3x" leaves it on the
// x, and "inf", "nan" or an overflowing "1e999" fail the finite test. The value is overwritten
// even on failure, so look at the result first.
bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// Reads through a double, so "1e3" counts as 1000 while "2.5" is refused. The range is checked
// before the cast, and value keeps its old content on failure.
bool parseCount(const char* text, int low, int high, int& value)
{
    double v = 0;
    if (! parseNumber(text, v) || v != std::floor(v) || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Tries the text as a number first: a whole number from 0 up to, but not including, definedCount
// is the index itself. Anything else must match a table name exactly, including case; -1 means
// neither fitted.
int parameterIndexOf(const std::string& name)
{
    double number = 0;
    if (parseNumber(name.c_str(), number) && number == std::floor(number) && number >= 0
        && number < ReverbParameterIndex::definedCount)
        return static_cast<int>(number);
    for (int i = 0; i < ReverbParameterIndex::definedCount; ++i)
        if (name == QRT3DReverb::getParameterInfo(i).name)
            return i;
    return -1;
}

// Writes the value's bytes in the machine's own order. WAV fields are little-endian, so this
// relies on a little-endian host. Callers name T to fix the width of the field.
template <typename T>
void put(std::ofstream& file, T value)
{
    file.write(reinterpret_cast<const char*>(&value), sizeof(T));
}

// WAVE_FORMAT_EXTENSIBLE with 32-bit float samples, so any channel count is valid.
bool writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate)
{
    std::ofstream file(path, std::ios::binary);
    if (! file)
        return false;
    const std::uint16_t count = static_cast<std::uint16_t>(channels.size());
    // The first channel's length stands for all of them, so every channel must hold at least that
    // many samples for the loop below.
    const std::uint32_t frames = channels.empty() ? 0 : static_cast<std::uint32_t>(channels[0].size());
    const std::uint32_t dataBytes = frames * count * 4u;
    file.write("RIFF", 4);
    // The size counts what follows this field: "WAVE", the format chunk with its 8-byte header,
    // and the data chunk with its own. Four channels of 48000 frames hold 768000 data bytes, which
    // gives 768060 here.
    put<std::uint32_t>(file, 4 + (8 + 40) + (8 + dataBytes));
    file.write("WAVEfmt ", 8);
    // The chunk is 16 bytes of basic format, a 2-byte extension size and the 22-byte extension, so
    // the fields up to the data header must add up to 40.
    put<std::uint32_t>(file, 40);
    put<std::uint16_t>(file, 0xFFFE);
    put<std::uint16_t>(file, count);
    put<std::uint32_t>(file, static_cast<std::uint32_t>(sampleRate));
    put<std::uint32_t>(file, static_cast<std::uint32_t>(sampleRate) * count * 4u);
    put<std::uint16_t>(file, static_cast<std::uint16_t>(count * 4));
    put<std::uint16_t>(file, 32);
    put<std::uint16_t>(file, 22);
    put<std::uint16_t>(file, 32);
    put<std::uint32_t>(file, 0); // no speaker positions: the layout is the engine's own
    static const unsigned char floatFormat[16] = { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    file.write(reinterpret_cast<const char*>(floatFormat), 16);
    file.write("data", 4);
    put<std::uint32_t>(file, dataBytes);
    // Interleaves the separate channels: one sample of each channel for frame 0, then frame 1, and
    // so on.
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const auto& c : channels)
            put<float>(file, c[i]);
    return static_cast<bool>(file);
}

// Returns 0 to go on, or the exit code after a message has been printed. On failure the options
// may be partly filled in.
int parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return usage("renders a test signal through the reverb engine");
        // Every option past this point takes exactly one value, so one check serves them all and
        // the increment below consumes the value.
        if (i + 1 >= argc)
            return usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--sources")
        {
            if (! parseCount(value, 1, 256, options.sources))
                return usage("--sources takes 1..256");
        }
        else if (arg == "--lines")
        {
            if (! parseCount(value, 8, 64, options.lines))
                return usage("--lines takes 8..64");
        }
        else if (arg == "--speakers")
        {
            if (! parseCount(value, 1, 256, options.speakers))
                return usage("--speakers takes 1..256");
        }
        else if (arg == "--block")
        {
            if (! parseCount(value, 1, 65536, options.block))
                return usage("--block takes 1..65536");
        }
        else if (arg == "--seconds" || arg == "--burst")
        {
            double v = 0;
            if (! parseNumber(value, v) || v < 0.0 || v > 600.0)
                return usage((arg + " takes 0..600 seconds").c_str());
            (arg == "--seconds" ? options.seconds : options.burstSeconds) = v;
        }
        else if (arg == "--signal")
        {
            if (std::strcmp(value, "impulse") != 0 && std::strcmp(value, "noise") != 0)
                return usage("--signal takes impulse or noise");
            options.noise = std::strcmp(value, "noise") == 0;
        }
        else if (arg == "--set")
        {
            const std::string text = value;
            // The first equals sign splits the text: "RTBand_b3=2.5" gives the name "RTBand_b3"
            // and the number 2.5. An empty number, as in "RTBand_b3=", is refused by parseNumber.
            const auto equals = text.find('=');
            double v = 0;
            if (equals == std::string::npos || ! parseNumber(text.c_str() + equals + 1, v))
                return usage("--set takes name=value with a finite number");
            // Names are resolved while parsing, so a misspelt one ends the run before an engine
            // exists.
            const int index = parameterIndexOf(text.substr(0, equals));
            if (index < 0)
                return usage(("unknown parameter " + text.substr(0, equals)).c_str());
            options.settings.emplace_back(index, v);
        }
        else if (arg == "--out")
            options.outputPath = value;
        else
            return usage(("unknown option " + arg).c_str());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int failed = parseOptions(argc, argv, options))
        return failed;

    QRT3DReverbImpl engine;
    // A render builds in the apply step, so the same options give the same file.
    engine.setNonRealtime(true);
    // The counts go in ahead of the --set values, so a --set on the same parameter overrides the
    // dedicated option. That is why the code further down asks the engine for its channel counts
    // instead of reading the options.
    engine.setRoomParameter(14, options.lines);
    engine.setRoomParameter(29, options.sources);
    engine.setRoomParameter(30, options.speakers);
    for (const auto& setting : options.settings)
        engine.setParameter(setting.first, setting.second);
    engine.setUpdateInterval(64);
    engine.setup(1, 256);

    // One silent block applies the settings; the crossfades from the first
    // build then settle before the signal starts.
    // The channel counts change inside the first process call, so its buffers
    // hold the most any setting can ask for.
    const int block = options.block;
    const auto most = static_cast<std::size_t>(QRT3DReverb::getMaxChannels()) * static_cast<std::size_t>(block);
    std::vector<float> in(most, 0.0f), out(most, 0.0f), out2(most, 0.0f);
    // Runs whole blocks until at least 2048 samples have passed: four calls at block 512, one at
    // 65536.
    for (int settled = 0; settled < 2048; settled += block)
        engine.process(block, in.data(), out.data(), out2.data());
    // Read after the settling calls, when the requested channel counts have taken effect.
    const int sources = engine.getInputChannels();
    engine.reset();

    const double fs = engine.getSamplingFrequency();
    const int sampleRate = static_cast<int>(fs);
    // Lengths follow the engine's own rate: 3 s at 48 kHz is 144000 samples.
    const long total = static_cast<long>(std::llround(options.seconds * fs));
    const long burst = static_cast<long>(std::llround(options.burstSeconds * fs));
    const int dryChannels = engine.getDryChannels();
    const int wetChannels = engine.getWetChannels();
    std::vector<std::vector<float>> wet(static_cast<std::size_t>(wetChannels)), dry(static_cast<std::size_t>(dryChannels));

    // The fixed seed repeats the same noise on each run of the same build.
    std::mt19937 random(1);
    std::normal_distribution<float> gaussian(0.0f, 0.25f);
    for (long start = 0; start < total; start += block)
    {
        // The last block may be short: 144000 samples in blocks of 512 end with one of 128.
        const int n = static_cast<int>(std::min<long>(block, total - start));
        // Each channel occupies n consecutive samples, so the stride is the current block length
        // and not options.block. Assigning anew also clears the previous block's signal.
        in.assign(static_cast<std::size_t>(sources) * n, 0.0f);
        for (int k = 0; k < n; ++k)
        {
            const long t = start + k;
            // Noise is drawn separately for each source until the burst ends. The impulse is a
            // single 1.0 at sample 0 of the first source; the other sources stay silent.
            if (options.noise && t < burst)
                for (int s = 0; s < sources; ++s)
                    in[static_cast<std::size_t>(s) * n + k] = gaussian(random);
            else if (! options.noise && t == 0)
                in[static_cast<std::size_t>(k)] = 1.0f;
        }
        out.assign(static_cast<std::size_t>(dryChannels) * n, 0.0f);
        out2.assign(static_cast<std::size_t>(wetChannels) * n, 0.0f);
        engine.process(n, in.data(), out.data(), out2.data());
        // Appends channel c's slice, from c * n up to (c + 1) * n, so after the loop each channel
        // holds total samples.
        for (int c = 0; c < wetChannels; ++c)
            wet[static_cast<std::size_t>(c)].insert(wet[static_cast<std::size_t>(c)].end(), out2.begin() + static_cast<long>(c) * n,
                                                    out2.begin() + static_cast<long>(c + 1) * n);
        for (int c = 0; c < dryChannels; ++c)
            dry[static_cast<std::size_t>(c)].insert(dry[static_cast<std::size_t>(c)].end(), out.begin() + static_cast<long>(c) * n,
                                                    out.begin() + static_cast<long>(c + 1) * n);
    }

    // Bad samples do not stop the run: the file is still written for inspection, and the count
    // decides the warning and the exit code.
    long nonFinite = 0;
    for (const auto& c : wet)
        for (float v : c)
            nonFinite += std::isfinite(v) ? 0 : 1;

    std::vector<std::vector<float>> file = wet;
    file.insert(file.end(), dry.begin(), dry.end());
    if (! writeWav(options.outputPath, file, sampleRate))
    {
        std::fprintf(stderr, "engine_render: cannot write %s\n", options.outputPath.c_str());
        return 1;
    }

    // The line count is the one the engine reports, which a --set may have made different from
    // --lines.
    std::printf("%s: %d wet + %d dry channels, %ld samples at %d Hz (%d lines, %d sources)\n",
                options.outputPath.c_str(), wetChannels, dryChannels, total, sampleRate,
                engine.getRoomModelOutputs().fdnLineCount > 0 ? static_cast<int>(engine.getRoomModelOutputs().fdnLineCount) : 0,
                sources);
    if (nonFinite > 0)
        std::printf("warning: %ld non-finite wet samples\n", nonFinite);

    // The interrupted noise decays from the end of the burst.
    std::vector<std::vector<float>> tail = wet;
    // Cuts the burst from a copy, so the decay is fitted to the part after the excitation stops.
    // The minimum covers a render shorter than the burst: 0.3 s with the default 0.5 s burst
    // leaves empty channels, and each band then prints n/a.
    if (options.noise)
        for (auto& c : tail)
            c.erase(c.begin(), c.begin() + std::min<long>(burst, static_cast<long>(c.size())));
    std::printf("band     set RT (s)  measured T20 (s)\n");
    for (int b = 0; b < DecayAnalysis::bandCount; ++b)
    {
        // The same band number selects the measuring filter and the engine's set time, so the two
        // columns can be compared row by row.
        const double measured = DecayAnalysis::bandDecaySeconds(tail, fs, b);
        std::printf("%7.1f Hz  %8.3f  ", DecayAnalysis::bandCentreHz(b), engine.getReverbTime(b));
        if (measured > 0.0)
            std::printf("%8.3f\n", measured);
        else
            std::printf("     n/a (no 25 dB decay within the render)\n");
    }
    // Exit code 1 covers non-finite output as well as a file that could not be written; 2 is left
    // to the command line.
    return nonFinite > 0 ? 1 : 0;
}
