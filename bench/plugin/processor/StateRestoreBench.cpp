// Restoring a host state on the message thread, from the block to the last
// restored source and the host reading the parameter names it is told of: a
// plain session beside states that a damaged or hostile project carries. Each
// reports its size (MB), its seconds per megabyte (s_per_MB), which should
// stay near the plain session's whatever the state holds, and how often one
// restore told the host that the names changed (announcements).
#include "plugin/model/AutomationManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

namespace
{
// The plug-in's own block: "VC2!", the text's length, the text and a zero.
juce::MemoryBlock blockOf(const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen(utf8);
    juce::MemoryBlock block;
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian(0x21324356u),
                                    juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(length)) };
    block.append(header, sizeof(header));
    block.append(utf8, length + 1);
    return block;
}

juce::String textOf(const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*>(block.getData());
    return juce::String::fromUTF8(bytes + 8, static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4)));
}

// Eight sources of eight objects and eight snapshots: an ordinary session.
void makePlainSession(PluginProcessor& p)
{
    auto& sources = p.getSourcesManager();
    while (sources.getNumSources() < 8)
        sources.addSource();
    for (int s = 0; s < sources.getNumSources(); ++s)
        sources.setNumObjects(s, 8);
    for (int k = 1; k < 8; ++k)
        p.getStateHandler().insertSlot(k);
}

// Every reverb parameter on a lane of its own while host slots last, then
// named lanes without a start up to the 512 a state may hold.
void addLanes(PluginProcessor& p, int count)
{
    auto& automation = p.getAutomationManager();
    for (const auto& group : automation.getGroups())
        for (const auto& row : group.rows)
            for (auto* parameter : row)
                if (automation.getNumLanes() < count && parameter->getInstance().isEmpty()
                    && automation.canAutomate(parameter->getId()))
                    automation.automateParameter(parameter->getId());
    while (automation.getNumLanes() < count)
        automation.setLaneName(automation.createLane() - 1, "Lane " + juce::String(automation.getNumLanes()));
}

juce::String plainText(int lanes)
{
    PluginProcessor p;
    makePlainSession(p);
    if (lanes > 0)
        addLanes(p, lanes);
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return textOf(block);
}

// Puts `junk` at the start of the first slot.
juce::String withJunkInFirstSlot(const juce::String& plain, const juce::String& junk)
{
    const juce::String marker = "<ParameterSet1>";
    const int at = plain.indexOf(marker);
    return plain.substring(0, at + marker.length()) + junk + plain.substring(at + marker.length());
}

// One item element of n attributes, named as a path of n - 1 elements would be.
juce::String manyAttributes(int n)
{
    juce::MemoryOutputStream out;
    out << "<Junk";
    for (int i = 0; i < n - 1; ++i)
        out << " Spc" << i << "=\"a\"";
    out << " value=\"x\"/>";
    return out.toString();
}

// The same, all with one attribute name: a single name for the toolkit to pool.
juce::String repeatedAttributes(int n)
{
    juce::MemoryOutputStream out;
    out << "<Junk";
    for (int i = 0; i < n - 1; ++i)
        out << " Spc0=\"a\"";
    out << " value=\"x\"/>";
    return out.toString();
}

// n items whose paths are all different texts.
juce::String distinctPaths(int n)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < n; ++i)
        out << "<Junk Spc0=\"p" << i << "\" value=\"x\"/>";
    return out.toString();
}

// n empty slot elements after the state's own, named as slots are
// (different names) or all by one name.
juce::String manySlots(const juce::String& plain, int n, bool sameName = false)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < n; ++i)
        if (sameName)
            out << "<ParameterSet/>";
        else
            out << "<ParameterSet" << (i + 100) << "/>";
    const juce::String end = "</TessarilCorvallo_pluginstate>";
    return plain.upToLastOccurrenceOf(end, false, false) + out.toString() + end;
}

// Reads every parameter's name whenever the plug-in says they changed, as a host does.
struct NameReadingHost : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (! details.parameterInfoChanged)
            return;
        ++announcements;
        for (auto* parameter : processor->getParameters())
            benchmark::DoNotOptimize(parameter->getName(128));
    }
    int announcements = 0;
};

void restoreBench(benchmark::State& state, const std::function<juce::String()>& makeText)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto block = blockOf(makeText());
    PluginProcessor p;
    p.prepareToPlay(48000.0, 512);
    NameReadingHost host;
    p.addListener(&host);
    for (auto _ : state)
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    p.removeListener(&host);
    state.counters["announcements"] =
        benchmark::Counter(static_cast<double>(host.announcements), benchmark::Counter::kAvgIterations);
    const double megabytes = static_cast<double>(block.getSize()) / 1.0e6;
    state.counters["MB"] = megabytes;
    state.counters["s_per_MB"] =
        benchmark::Counter(megabytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RestorePlainSession(benchmark::State& state)
{
    restoreBench(state, [] { return plainText(0); });
}
BENCHMARK(BM_RestorePlainSession)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RestoreElementOfManyAttributes(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    restoreBench(state, [n] { return withJunkInFirstSlot(plainText(0), manyAttributes(n)); });
}
BENCHMARK(BM_RestoreElementOfManyAttributes)
    ->ArgName("attributes")
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RestoreElementOfRepeatedAttributes(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    restoreBench(state, [n] { return withJunkInFirstSlot(plainText(0), repeatedAttributes(n)); });
}
BENCHMARK(BM_RestoreElementOfRepeatedAttributes)
    ->ArgName("attributes")
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RestoreItemsOfDistinctPaths(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    restoreBench(state, [n] { return withJunkInFirstSlot(plainText(0), distinctPaths(n)); });
}
BENCHMARK(BM_RestoreItemsOfDistinctPaths)->ArgName("items")->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Restore512Lanes(benchmark::State& state)
{
    restoreBench(state, [] { return plainText(AutomationManager::maxStoredLanes); });
}
BENCHMARK(BM_Restore512Lanes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RestoreManyEmptySlots(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    restoreBench(state, [n] { return manySlots(plainText(0), n); });
}
BENCHMARK(BM_RestoreManyEmptySlots)->ArgName("slots")->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RestoreManyEmptySlotsOfOneName(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    restoreBench(state, [n] { return manySlots(plainText(0), n, true); });
}
BENCHMARK(BM_RestoreManyEmptySlotsOfOneName)
    ->ArgName("slots")
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
} // namespace
