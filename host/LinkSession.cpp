/*
 * Runs several plug-in instances side by side, mono senders and stereo renderers, and records what
 * the renderers put out. Setup happens on the message thread: the instances are loaded and
 * prepared, the senders' uids are read out of their saved states, and those uids are written into
 * the renderers' states as sources. Then one thread per instance renders a block at a time,
 * started and awaited through a pair of events, while the calling thread fills inputs, picks the
 * order and copies outputs. The threads start only once setup is complete, and they are joined
 * before an instance is released.
 */
#include "host/LinkSession.h"

#include "host/HostedPlugin.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace TestHost
{
namespace
{
// Upper limit for each wait separately: up to 20 s for the uids, then up to 20 s again for the
// other sessions. settleMs is a fixed pause that is spent in full.
constexpr int settleTimeoutMs = 20000;
constexpr int settleMs = 1500;

// The play head every instance reads: the period's start, rolling.
class SessionPlayHead : public juce::AudioPlayHead
{
public:
    // Called from the audio threads during processBlock while the session's loop owns the
    // position, hence the atomic. At 48000 Hz, position 24000 reads as 0.5 s.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto samples = position.load();
        info.setTimeInSamples(samples);
        info.setTimeInSeconds(static_cast<double>(samples) / sampleRate);
        info.setIsPlaying(true);
        info.setBpm(120.0);
        return info;
    }

    std::atomic<juce::int64> position { 0 };
    // Not atomic: it has to be set before an instance is given this play head, and left alone
    // afterwards.
    double sampleRate = 48000.0;
};

// The component's own state inside a VST3 state block: the toolkit's binary XML.
std::unique_ptr<juce::XmlElement> componentXml(juce::AudioPluginInstance& instance)
{
    // Two layers are unwrapped: the outer block is binary XML whose IComponent child holds text,
    // and that text decodes to another binary XML block. Null comes back if a layer is missing or
    // does not parse, so callers must check.
    juce::MemoryBlock block;
    instance.getStateInformation(block);
    const auto outer = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    if (outer == nullptr)
        return nullptr;
    auto* component = outer->getChildByName("IComponent");
    if (component == nullptr)
        return nullptr;
    juce::MemoryBlock inner;
    if (! inner.fromBase64Encoding(component->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(inner.getData(), static_cast<int>(inner.getSize()));
}

void setComponentXml(juce::AudioPluginInstance& instance, const juce::XmlElement& xml)
{
    // The reverse of componentXml. MemoryBlock's base64 text carries its own size prefix, so it
    // must be written and read with the same pair of JUCE calls. Only the IComponent part is
    // handed to the plug-in.
    juce::MemoryBlock inner;
    juce::AudioProcessor::copyXmlToBinary(xml, inner);
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(inner.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    instance.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// A state item's path is kept in attributes "Spc0", "Spc1", ...
juce::String pathAttribute(int i)
{
    return "Spc" + juce::String(i);
}

// The value of the state item key(path...) in the shared part of a state.
juce::String stateValue(const juce::XmlElement& root, const juce::String& key, const juce::StringArray& path)
{
    const auto* shared = root.getChildByName("ParameterSet0");
    if (shared == nullptr)
        return {};
    for (const auto* item : shared->getChildWithTagNameIterator(key))
    {
        // The path must match in full, not just as a prefix: after the given parts agree, the next
        // attribute has to be absent. Looking for { "uid" } takes an item with Spc0="uid" and
        // skips one that also has Spc1. An absent item and an empty value both give an empty
        // string.
        bool matches = true;
        for (int i = 0; i < path.size() && matches; ++i)
            matches = item->getStringAttribute(pathAttribute(i)) == path[i];
        if (matches && ! item->hasAttribute(pathAttribute(path.size())))
            return item->getStringAttribute("value");
    }
    return {};
}

// Appends without looking for an item of the same path. stateValue returns the first match, so old
// items have to be removed before new ones are added.
void addStateValue(juce::XmlElement& shared, const juce::String& key, const juce::StringArray& path,
                   const juce::String& value)
{
    auto* item = shared.createNewChildElement(key);
    for (int i = 0; i < path.size(); ++i)
        item->setAttribute(pathAttribute(i), path[i]);
    item->setAttribute("value", value);
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested before the deadline, so it runs at least once. Between tests the
    // message loop runs for 20 ms, which lets the plug-ins' message thread work go on; a plain
    // sleep here would hold up the very thing being waited for.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return true;
}

// One instance on an audio thread of its own: it renders its buffer when started.
struct Track
{
    std::unique_ptr<HostedPlugin> plugin;
    // Input and output in one, processed in place. The session's thread may touch it only while
    // the track is idle, that is after done and before the next start.
    juce::AudioBuffer<float> buffer;
    juce::WaitableEvent start, done;
    std::atomic<bool> quit { false };
    std::atomic<double> startedMs { 0.0 }, endedMs { 0.0 };
    std::thread thread;

    void run()
    {
        juce::MidiBuffer midi;
        for (;;)
        {
            // The events reset themselves when a wait returns, so one start signal gives exactly
            // one block and one done signal.
            start.wait(-1);
            if (quit.load())
                return;
            startedMs = juce::Time::getMillisecondCounterHiRes();
            plugin->getInstance().processBlock(buffer, midi);
            // Whatever the plug-in left in the MIDI buffer would otherwise be its input in the
            // next block.
            midi.clear();
            endedMs = juce::Time::getMillisecondCounterHiRes();
            done.signal();
        }
    }
};
} // namespace

// Call on the message thread; it blocks until the session is over. On failure it returns false
// with the error set and the report untouched, as the report is first written after the last step
// that can fail.
bool runLinkSession(const LinkSessionSettings& settings, LinkSessionReport& report, juce::String& error)
{
    if (settings.sends < 1 || settings.renderers < 1 || settings.periods < 1 || settings.blockSize < 1
        || settings.sampleRate <= 0.0)
    {
        error = "sends, renderers, periods, block size and sample rate must be positive";
        return false;
    }
    const int block = settings.blockSize;
    const int total = settings.sends + settings.renderers;
    std::vector<std::unique_ptr<Track>> tracks;
    SessionPlayHead head;
    head.sampleRate = settings.sampleRate;

    // Each return from here on goes through this. A failure while loading leaves empty slots,
    // which are dropped first; the remaining tracks keep their order, so the sends still come
    // before the renderers.
    const auto finish = [&tracks](bool ok) {
        tracks.erase(std::remove(tracks.begin(), tracks.end(), nullptr), tracks.end());
        for (auto& track : tracks)
            if (track->thread.joinable())
            {
                // quit must be set before the signal: a thread woken with quit still false would
                // render another block and go back to waiting, and the join would never return.
                track->quit = true;
                track->start.signal();
                track->thread.join();
            }
        // The sends leave before the renderers, as a session closes its tracks.
        for (auto& track : tracks)
            if (track->plugin != nullptr)
                track->plugin->getInstance().releaseResources();
        // The instances hold a pointer to the play head, so they are destroyed here while it still
        // exists.
        tracks.clear();
        return ok;
    };

    // The renderers come first, so that the link's server is there when the sends look for it.
    tracks.resize(static_cast<size_t>(total));
    for (int k = 0; k < total; ++k)
    {
        // Sends own the slots from 0 and renderers the slots after them, but loading starts at the
        // first renderer. With 3 sends and 2 renderers, k = 0..4 gives i = 3, 4, 0, 1, 2.
        const int i = (k + settings.sends) % total;
        const bool isSend = i < settings.sends;
        auto track = std::make_unique<Track>();
        track->plugin = HostedPlugin::load(isSend ? settings.send : settings.renderer, settings.sampleRate, block, error);
        if (track->plugin == nullptr)
            return finish(false);
        const int channels = isSend ? 1 : 2;
        if (! track->plugin->setChannelCounts(channels, channels, error))
            return finish(false);
        auto& instance = track->plugin->getInstance();
        if (isSend)
            instance.updateTrackProperties({ "Send " + juce::String(i + 1), {} });
        instance.setPlayHead(&head);
        instance.setNonRealtime(true);
        // Comes after the channel counts, play head and offline mode, since preparing is when a
        // plug-in sets itself up for them.
        instance.prepareToPlay(settings.sampleRate, block);
        track->buffer.setSize(channels, block);
        track->buffer.clear();
        tracks[static_cast<size_t>(i)] = std::move(track);
    }

    // Every send registers with the renderers' link server and gets its uid.
    std::vector<juce::String> uids(static_cast<size_t>(settings.sends));
    // A uid that is missing or not yet assigned reads as 0, so the wait ends only when each send
    // reports a positive number. The states are read afresh on every try.
    const bool registered = pumpUntil([&] {
        for (int i = 0; i < settings.sends; ++i)
            if (const auto xml = componentXml(tracks[static_cast<size_t>(i)]->plugin->getInstance()))
                uids[static_cast<size_t>(i)] = stateValue(*xml, "nsdk", { "uid" });
        return std::all_of(uids.begin(), uids.end(), [](const juce::String& uid) { return uid.getLargeIntValue() > 0; });
    }, settleTimeoutMs);
    if (! registered)
    {

        error = "the sends did not register with a renderer";
        return finish(false);
    }

    // Every renderer gets one source of one object per send, bound to it.
    for (int r = 0; r < settings.renderers; ++r)
    {
        auto& instance = tracks[static_cast<size_t>(settings.sends + r)]->plugin->getInstance();
        auto xml = componentXml(instance);
        auto* shared = xml != nullptr ? xml->getChildByName("ParameterSet0") : nullptr;
        if (shared == nullptr)
        {
            error = "the renderer's state could not be read";
            return finish(false);
        }
        // Runs backwards because removing a child shifts the ones after it. Old sources and their
        // count go; items whose path starts with "Listener" stay.
        for (int k = shared->getNumChildElements(); --k >= 0;)
        {
            const auto* item = shared->getChildElement(k);
            if (item->hasTagName("SourcesModel") && item->getStringAttribute(pathAttribute(0)) != "Listener")
                shared->removeChildElement(shared->getChildElement(k), true);
        }
        addStateValue(*shared, "SourcesModel", { "numSources" }, juce::String(settings.sends));
        for (int i = 0; i < settings.sends; ++i)
        {
            const juce::String s(i);
            addStateValue(*shared, "SourcesModel", { s, "numChannels" }, "1");
            addStateValue(*shared, "SourcesModel", { s, "name" }, "Send " + juce::String(i + 1));
            // This binds source and send. For the first send the item has Spc0="0",
            // Spc1="inputUID" and that send's uid as its value.
            addStateValue(*shared, "SourcesModel", { s, "inputUID" }, uids[static_cast<size_t>(i)]);
            addStateValue(*shared, "SourcesModel", { s, "0", "input" }, "-1");
            addStateValue(*shared, "SourcesModel", { s, "0", "name" }, "1");
        }
        if (settings.dryOnly)
            for (auto* set : xml->getChildIterator())
            {
                // The reverb's wet switch, in every slot, by the parameter index the slot names for it.
                juce::String wet;
                for (const auto* item : set->getChildWithTagNameIterator("Reverb"))
                    if (item->getStringAttribute(pathAttribute(0)) == "WetToggle" && ! item->hasAttribute(pathAttribute(1)))
                        wet = item->getStringAttribute("value");
                // The switch is stored under a parameter index, not a name. If the WetToggle item
                // says 37, the item with Spc0="37" and Spc1="value" is set to 0. A slot without a
                // WetToggle item is left as it is.
                for (auto* item : set->getChildWithTagNameIterator("AutomatableParameter"))
                    if (wet.isNotEmpty() && item->getStringAttribute(pathAttribute(0)) == wet
                        && item->getStringAttribute(pathAttribute(1)) == "value")
                        item->setAttribute("value", "0");
            }
        setComponentXml(instance, *xml);
        // Setting a state reports no result, so it is read back. The number of sources is the only
        // value compared.
        const auto check = componentXml(instance);
        if (check == nullptr || stateValue(*check, "SourcesModel", { "numSources" }) != juce::String(settings.sends))
        {
            error = "the renderer refused its sources";
            return finish(false);
        }
    }

    // A registered send announces its layout at once: a few flushes of the
    // link's queues later its segment is set up and mapped.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(settleMs);
    if (settings.rendezvous != juce::File())
    {
        // Other sessions of this test on the machine: all hold their instances before any plays.
        settings.rendezvous.getChildFile(juce::String(static_cast<int>(::getpid())) + ".ready").create();
        // This process's own file is counted too, so peers is the total number of sessions. Files
        // from an earlier run would also count, so the directory has to start out empty.
        if (! pumpUntil([&] {
                return settings.rendezvous.getNumberOfChildFiles(juce::File::findFiles, "*.ready") >= settings.peers;
            }, settleTimeoutMs))
        {
            error = "the other sessions did not come";
            return finish(false);
        }
    }

    for (auto& track : tracks)
    {
        // The Track stays at one address however the vector of pointers changes, and finish joins
        // the thread before destroying it, so the raw pointer remains valid.
        auto* raw = track.get();
        track->thread = std::thread([raw] { raw->run(); });
    }

    report.outputs.assign(static_cast<size_t>(settings.renderers), juce::AudioBuffer<float>());
    for (auto& output : report.outputs)
    {
        // One continuous recording per renderer: 100 periods of 512 give 51200 samples. The
        // product has to fit an int.
        output.setSize(2, settings.periods * block);
        output.clear();
    }
    report.overlappingPeriods = report.renderersAheadPeriods = 0;

    // The seed governs only the shuffling and the gaps between starts. The noise has fixed seeds,
    // a different one per send, so runs with different orders get the same input.
    std::mt19937 orderRandom(settings.seed);
    std::vector<juce::Random> noise;
    for (int i = 0; i < settings.sends; ++i)
        noise.emplace_back(1000 + i);
    std::vector<int> order(static_cast<size_t>(total));

    for (int p = 0; p < settings.periods; ++p)
    {
        const auto start = static_cast<juce::int64>(p) * block;
        // Set before any track is started, so that all instances see the same time within a
        // period: period 3 of 512 samples starts at 1536.
        head.position = start;
        // Stopped sends are no longer called at all, while silenced ones go on processing zeros. A
        // negative setting turns either off.
        const bool sendsRun = settings.stopSendsAt < 0 || p < settings.stopSendsAt;
        const bool sendsSilent = settings.silenceSendsAt >= 0 && p >= settings.silenceSendsAt;
        for (int i = 0; i < settings.sends; ++i)
        {
            auto& buffer = tracks[static_cast<size_t>(i)]->buffer;
            float* data = buffer.getWritePointer(0);
            for (int k = 0; k < block; ++k)
            {
                float v = 0.0f;
                // Noise lies between -0.25 and 0.25. It is drawn even for silenced sends.
                if (settings.impulseAt < 0)
                    v = 0.25f * (2.0f * noise[static_cast<size_t>(i)].nextFloat() - 1.0f);
                else if (start + k == settings.impulseAt + 100 * i)
                    v = 1.0f;
                data[k] = sendsSilent ? 0.0f : v;
            }
        }
        // The buffers still hold the last period's output, which would otherwise be fed back in as
        // input.
        for (int r = 0; r < settings.renderers; ++r)
            tracks[static_cast<size_t>(settings.sends + r)]->buffer.clear();

        order.clear();
        if (settings.order == LinkSessionSettings::Order::renderersFirst)
            for (int r = 0; r < settings.renderers; ++r)
                order.push_back(settings.sends + r);
        if (sendsRun)
            for (int i = 0; i < settings.sends; ++i)
                order.push_back(i);
        if (settings.order != LinkSessionSettings::Order::renderersFirst)
            for (int r = 0; r < settings.renderers; ++r)
                order.push_back(settings.sends + r);
        if (settings.order == LinkSessionSettings::Order::random)
            std::shuffle(order.begin(), order.end(), orderRandom);

        // Counts periods in which at least one send is started after the first renderer. With
        // sends 0 and 1 and renderer 2, the order 0, 2, 1 counts and 0, 1, 2 does not.
        const auto firstRenderer = std::find_if(order.begin(), order.end(), [&](int t) { return t >= settings.sends; });
        if (sendsRun && std::any_of(firstRenderer, order.end(), [&](int t) { return t < settings.sends; }))
            ++report.renderersAheadPeriods;

        if (settings.order == LinkSessionSettings::Order::random)
        {
            // All at once, as a DAW's worker threads take them, each a little
            // after the one before so that every order comes about.
            for (const int t : order)
            {
                tracks[static_cast<size_t>(t)]->start.signal();
                // Spins for 0 to 40 microseconds, as a sleep could easily last far longer than
                // that.
                const auto until = std::chrono::steady_clock::now()
                                   + std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40)(orderRandom));
                while (std::chrono::steady_clock::now() < until)
                {
                }
            }
            // All tracks must be done before their times and buffers are read. Each has its own
            // event, so the order of waiting does not matter.
            for (const int t : order)
                tracks[static_cast<size_t>(t)]->done.wait(-1);
            // Neighbours in starting order are compared: one that began at 10.02 ms overlaps a
            // predecessor that ended at 10.30 ms. The break keeps it to one count per period.
            for (size_t k = 1; k < order.size(); ++k)
                if (tracks[static_cast<size_t>(order[k])]->startedMs.load()
                    < tracks[static_cast<size_t>(order[k - 1])]->endedMs.load())
                {
                    ++report.overlappingPeriods;
                    break;
                }
        }
        else
            for (const int t : order)
            {
                // Strictly one after another, so the order holds exactly and no overlap is
                // counted.
                tracks[static_cast<size_t>(t)]->start.signal();
                tracks[static_cast<size_t>(t)]->done.wait(-1);
            }

        for (int r = 0; r < settings.renderers; ++r)
        {
            const auto& buffer = tracks[static_cast<size_t>(settings.sends + r)]->buffer;
            for (int ch = 0; ch < 2; ++ch)
                report.outputs[static_cast<size_t>(r)].copyFrom(ch, static_cast<int>(start), buffer, ch, 0, block);
        }
        // The plug-ins' timers and the link's queues run on the message thread.
        if (p % 64 == 63)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return finish(true);
}
} // namespace TestHost
