#include "reverb/engine/QRTMultiTapDelaySet.h"

#include "platform/FlushToZero.h"
#include "platform/VectorMath.h"

#include <algorithm>

QRTMultiTapDelaySet::QRTMultiTapDelaySet() : lines(1)
{
}

void QRTMultiTapDelaySet::resize(int numLines)
{
    lines.resize(static_cast<std::size_t>(std::max(0, numLines)));
}

void QRTMultiTapDelaySet::resize(int numLines, std::vector<QRTMultiTapDelay>& fresh,
                                 std::vector<QRTMultiTapDelay>& retired)
{
    const auto count = static_cast<std::size_t>(std::max(0, numLines));
    while (lines.size() > count)
    {
        retired.push_back(std::move(lines.back()));
        lines.pop_back();
    }
    while (lines.size() < count)
    {
        if (fresh.empty())
            lines.emplace_back();
        else
        {
            lines.push_back(std::move(fresh.back()));
            fresh.pop_back();
        }
    }
}

void QRTMultiTapDelaySet::exchangeSpareRings(std::vector<std::vector<float>>& rings) noexcept
{
    const std::size_t count = std::min(lines.size(), rings.size());
    for (std::size_t i = 0; i < count; ++i)
        lines[i].exchangeSpareRing(rings[i]);
}

void QRTMultiTapDelaySet::reserve(int numLines, int numTaps)
{
    lines.reserve(static_cast<std::size_t>(std::max(0, numLines)));
    for (auto& line : lines)
        line.reserveTaps(numTaps);
    silentColumns.reserve(static_cast<std::size_t>(std::max(0, numTaps)));
}

void QRTMultiTapDelaySet::prepareAll(int block, int maxDelay)
{
    for (auto& line : lines)
        line.prepare(block, maxDelay);
}

void QRTMultiTapDelaySet::prepareEach(int block, const std::vector<int>& maxDelays)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].prepare(block, i < maxDelays.size() ? maxDelays[i] : 0);
}

void QRTMultiTapDelaySet::prepareWithTaps(int block, const std::vector<int>& maxDelays, int numTaps,
                                          const std::vector<int>& delays, const std::vector<float>& gains)
{
    numTaps = std::max(0, numTaps);
    const auto perLine = static_cast<std::size_t>(numTaps);
    // Rows that the vectors hold in full are read in place (no allocation at
    // control rate); short ones are completed with delay 0 and gain 0.
    std::vector<int> rowDelays;
    std::vector<float> rowGains;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::size_t end = (i + 1) * perLine;
        const int* lineDelays = delays.data() + i * perLine;
        const float* lineGains = gains.data() + i * perLine;
        if (end > delays.size() || end > gains.size())
        {
            rowDelays.assign(perLine, 0);
            rowGains.assign(perLine, 0.0f);
            for (std::size_t j = 0; j < perLine; ++j)
            {
                const std::size_t index = i * perLine + j;
                rowDelays[j] = index < delays.size() ? delays[index] : 0;
                rowGains[j] = index < gains.size() ? gains[index] : 0.0f;
            }
            lineDelays = rowDelays.data();
            lineGains = rowGains.data();
        }
        lines[i].prepare(block, i < maxDelays.size() ? maxDelays[i] : 0, numTaps, lineDelays, lineGains);
    }
    if (silentColumns.size() < perLine)
        silentColumns.resize(perLine);
}

void QRTMultiTapDelaySet::setModes(int modeOfTap0, int modeOfOtherTaps, int crossfadeLength)
{
    for (auto& line : lines)
        line.setModes(modeOfTap0, modeOfOtherTaps, crossfadeLength);
}

void QRTMultiTapDelaySet::writeTap0(const float* x, int n, int stride) noexcept
{
    const Platform::ScopedFlushToZero flushToZero;
    const auto step = static_cast<std::size_t>(std::max(0, stride > 0 ? stride : n));
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].writeInGuard(x + i * step, n, 0);
}

void QRTMultiTapDelaySet::writeReflectionTaps(const float* x, int n, int numColumns, const float* columnPeaks,
                                              int stride) noexcept
{
    if (lines.empty() || n < 1)
        return;
    const auto step = static_cast<std::size_t>(stride > 0 ? stride : n);
    const int taps = std::min(lines.front().getNumTaps() - 1, numColumns);
    const Platform::ScopedFlushToZero flushToZero;
    // Silent sources (common: not every track plays) cost one scan here
    // instead of a write per line.
    const unsigned char* silent = nullptr;
    if (taps > 0 && static_cast<int>(silentColumns.size()) >= taps)
    {
        for (int j = 0; j < taps; ++j)
            silentColumns[static_cast<std::size_t>(j)] =
                (columnPeaks != nullptr ? columnPeaks[j]
                                        : Platform::maximumAbsoluteOrNaN(x + static_cast<std::size_t>(j) * step, n))
                == 0.0f;
        silent = silentColumns.data();
    }
    for (auto& line : lines)
        line.writeReflectionTapsInGuard(x, n, std::min(taps, line.getNumTaps() - 1), silent, static_cast<int>(step));
}

void QRTMultiTapDelaySet::overlapAdd(const float* x, int len) noexcept
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].overlapAdd(x + i * static_cast<std::size_t>(std::max(0, len)), len);
}

void QRTMultiTapDelaySet::readAll(float* out, int n) noexcept
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].readAndClear(out + i * static_cast<std::size_t>(std::max(0, n)), n);
}

void QRTMultiTapDelaySet::advance(int n) noexcept
{
    for (auto& line : lines)
        line.advance(n);
}

void QRTMultiTapDelaySet::skipSilence(long samples) noexcept
{
    for (auto& line : lines)
        line.skipSilence(samples);
}

void QRTMultiTapDelaySet::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
}
