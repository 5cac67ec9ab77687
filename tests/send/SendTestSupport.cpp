/*
 * Shared helpers for the send tests. A static object gives the process its own HOME before the
 * first test runs and removes it at exit. makeSend builds a send and prepares it in the order a
 * host would, noise and process feed it, and Peer stands in for the main plug-in by recording what
 * its server reports, so that tests can wait on those fields.
 */
#include "SendTestSupport.h"

#include "platform/LocalSocket.h"
#include "tests/link/LinkTestSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
// The send reads and writes its settings file under the home folder: every
// test process gets a home of its own, so no user's file is read or changed.
struct PrivateHome
{
    PrivateHome()
    {
        // Process ids are reused, so a folder left by a run that ended early may still be there
        // under this name.
        home.deleteRecursively();
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~PrivateHome() { home.deleteRecursively(); }

    // Declared after the constructor but initialised before its body runs, so the path is ready
    // for use there.
    const juce::File home { juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("tessaril-send-tests-" + juce::String(::getpid())) };
} privateHome;
} // namespace

namespace SendTest
{
Link::ChannelConfig unusedChannel()
{
    Platform::StreamListener probe;
    // Port 0 lets the system pick a free port, so the number does not belong to a running server.
    // If even that fails, port 1 is used.
    const int port = probe.listenLoopback(0) ? probe.getPort() : 1;
    return { LinkTest::uniqueMagic(), port };
}

std::unique_ptr<Pellis::PluginProcessor> makeSend(Link::ChannelConfig channel, int inputs, int outputs,
                                                  double sampleRate, int blockSize)
{
    auto processor = std::make_unique<Pellis::PluginProcessor>(channel);
    // Stereo in and out is taken as the processor's starting layout; any other has to be set
    // before prepareToPlay, which sizes things for the layout in force.
    if (inputs != 2 || outputs != 2)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inputs));
        layout.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(outputs));
        processor->setBusesLayout(layout);
    }
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    return processor;
}

juce::AudioBuffer<float> noise(int channels, int length, int seed)
{
    juce::AudioBuffer<float> buffer(channels, length);
    // The fixed seed makes equal calls return equal samples, from -0.5 up to but not including
    // 0.5.
    juce::Random random(seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
    return buffer;
}

void process(Pellis::PluginProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

// magic is declared before server, so it is set by the time the server's options read it. Port 0
// leaves the choice to the system, and channel() asks the server for the result.
Peer::Peer() : magic(LinkTest::uniqueMagic()), server(SNSDK::ConnectionHandler::Options { magic, 0, 3000 })
{
    // Each callback keeps the latest data, and the counters tell a repeated message from a single
    // one.
    server.clientRegistered.connect(&listener, [this](std::int64_t id, const SNSDK::ClientData& data) {
        clientId = id;
        client = data;
        ++registrations;
    });
    server.configReady.connect(&listener, [this](std::int64_t, const SNSDK::InstanceConfig& c) {
        config = c;
        ++configs;
    });
    server.clientShutdown.connect(&listener, [this](std::int64_t) { ++shutdowns; });
    server.instanceNameConfirmed.connect(&listener,
                                         [this](std::int64_t, const std::string& name) { confirmedName = name; });
    server.uidGranted.connect(&listener, [this](std::int64_t, std::int64_t uid) { grantedUid = uid; });
}

void* Peer::segment()
{
    // An id of 0 means that no client has registered yet.
    return clientId != 0 ? server.getSharedMemoryBase(clientId) : nullptr;
}

float* Peer::audioBlock(int object) const
{
    // at() throws if no configuration has arrived, where plain indexing would read out of bounds.
    return config.groups.at(0).objects.at(static_cast<size_t>(object)).audio;
}
} // namespace SendTest
