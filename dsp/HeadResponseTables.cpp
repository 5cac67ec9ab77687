/*
 * Serves head response tables from WAV files embedded in the binary. The first valid
 * headResponseTable call decodes every rate into one shared, read-only set, and later calls only
 * compute a pointer into it. headResponseRateIndex supplies the rate index that call expects.
 */
#include "dsp/HeadResponseTables.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Begin and end of each embedded WAV file (see tessaril_embed_files in dsp/CMakeLists.txt).
extern "C" {
extern const unsigned char tessaril_head_responses_44100[], tessaril_head_responses_44100_end[];
extern const unsigned char tessaril_head_responses_48000[], tessaril_head_responses_48000_end[];
extern const unsigned char tessaril_head_responses_88200[], tessaril_head_responses_88200_end[];
extern const unsigned char tessaril_head_responses_96000[], tessaril_head_responses_96000_end[];
extern const unsigned char tessaril_head_responses_176400[], tessaril_head_responses_176400_end[];
extern const unsigned char tessaril_head_responses_192000[], tessaril_head_responses_192000_end[];
}

namespace Duvo
{
namespace
{
constexpr int numEars = 2;
constexpr int numTableChannels = numHeadDirections * numEars;

uint32_t read32(const unsigned char* p) noexcept
{
    // Built byte by byte, so neither alignment nor host byte order matters. The casts come before
    // the shifts because a high byte shifted by 24 could overflow an int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t read16(const unsigned char* p) noexcept
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Decodes one embedded file into planar tables (channel c at c x length).
// Only the layout the generator writes is accepted: 64 channels of 32-bit
// float at the expected rate and at least the table length.
bool decodeWav(const unsigned char* begin, const unsigned char* end, int sampleRate, int length, std::vector<float>& planar)
{
    const auto size = static_cast<std::size_t>(end - begin);
    if (size < 12 || std::memcmp(begin, "RIFF", 4) != 0 || std::memcmp(begin + 8, "WAVE", 4) != 0)
        return false;
    bool formatOk = false;
    const unsigned char* data = nullptr;
    std::size_t dataBytes = 0;
    // Walks the chunks in whatever order they come and skips unknown ones. The loop condition
    // guarantees offset + 8 <= size, so the subtraction below cannot wrap.
    for (std::size_t offset = 12; offset + 8 <= size;)
    {
        const unsigned char* chunk = begin + offset;
        const std::size_t chunkBytes = read32(chunk + 4);
        if (chunkBytes > size - offset - 8)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && chunkBytes >= 16)
        {
            const uint16_t tag = read16(chunk + 8);
            // Tag 3 is IEEE float. The extensible tag 0xFFFE keeps the actual format in the first
            // two bytes of its sub-format field, which exists only in a chunk of at least 40
            // bytes.
            const bool isFloat = tag == 3 || (tag == 0xFFFE && chunkBytes >= 40 && read16(chunk + 8 + 24) == 3);
            formatOk = isFloat && read16(chunk + 10) == numTableChannels
                       && read32(chunk + 12) == static_cast<uint32_t>(sampleRate) && read16(chunk + 22) == 32;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            data = chunk + 8;
            dataBytes = chunkBytes;
        }
        // RIFF pads odd chunks to an even length: a chunk of 5 bytes advances the offset by 8 + 5
        // + 1 = 14.
        offset += 8 + chunkBytes + (chunkBytes & 1);
    }
    const std::size_t frameBytes = sizeof(float) * numTableChannels;
    // A frame is 4 * 64 = 256 bytes. The division drops a partial last frame, and frames beyond
    // length are ignored.
    if (! formatOk || data == nullptr || dataBytes / frameBytes < static_cast<std::size_t>(length))
        return false;

    planar.assign(static_cast<std::size_t>(numTableChannels) * static_cast<std::size_t>(length), 0.0f);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < numTableChannels; ++c)
        {
            float value;
            // memcpy because the embedded bytes need not be aligned for float.
            std::memcpy(&value, data + static_cast<std::size_t>(i) * frameBytes + sizeof(float) * static_cast<std::size_t>(c), sizeof(float));
            planar[static_cast<std::size_t>(c) * static_cast<std::size_t>(length) + static_cast<std::size_t>(i)] = value;
        }
    return true;
}

struct DecodedTables
{
    std::vector<float> rates[numHeadResponseRates];

    DecodedTables()
    {
        // Must stay in the order of headResponseRates: a file at the wrong index fails the rate
        // check and its table becomes silence.
        const unsigned char* files[numHeadResponseRates][2] = {
            { tessaril_head_responses_44100, tessaril_head_responses_44100_end },
            { tessaril_head_responses_48000, tessaril_head_responses_48000_end },
            { tessaril_head_responses_88200, tessaril_head_responses_88200_end },
            { tessaril_head_responses_96000, tessaril_head_responses_96000_end },
            { tessaril_head_responses_176400, tessaril_head_responses_176400_end },
            { tessaril_head_responses_192000, tessaril_head_responses_192000_end },
        };
        for (int r = 0; r < numHeadResponseRates; ++r)
        {
            const auto count = static_cast<std::size_t>(numTableChannels) * static_cast<std::size_t>(headResponseLengths[r]);
            // A rejected file leaves zeros of the full size, so pointers into this rate remain
            // valid and read as silence.
            if (! decodeWav(files[r][0], files[r][1], headResponseRates[r], headResponseLengths[r], rates[r]))
                rates[r].assign(count, 0.0f);
        }
    }
};

const DecodedTables& decodedTables()
{
    // Initialised once, even if several threads arrive together. The first caller pays for the
    // decoding and its allocations; the tables then last until the program exits.
    static const DecodedTables tables;
    return tables;
}
} // namespace

// Matches exactly: a rate not in the list gives -1, which headResponseTable answers with null.
int headResponseRateIndex(int sampleRate) noexcept
{
    for (int r = 0; r < numHeadResponseRates; ++r)
        if (headResponseRates[r] == sampleRate)
            return r;
    return -1;
}

const float* headResponseTable(int direction, int ear, int rateIndex)
{
    // Tested before decodedTables(), so a bad index never sets off the decoding.
    if (direction < 0 || direction >= numHeadDirections || ear < 0 || ear >= numEars || rateIndex < 0
        || rateIndex >= numHeadResponseRates)
        return nullptr;
    const auto& table = decodedTables().rates[rateIndex];
    const auto length = static_cast<std::size_t>(headResponseLengths[rateIndex]);
    // The ears of a direction are adjacent channels: direction 3, ear 1 is channel 7 and starts at
    // 7 * length.
    return table.data() + static_cast<std::size_t>(direction * numEars + ear) * length;
}
} // namespace Duvo
