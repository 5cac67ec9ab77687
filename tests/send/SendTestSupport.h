#pragma once

#include "link/ServerImplementation.h"
#include "send/PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

namespace SendTest
{
// A channel on which no server ever listens: a send on it stays unregistered.
Link::ChannelConfig unusedChannel();

std::unique_ptr<Pellis::PluginProcessor> makeSend(Link::ChannelConfig channel, int inputs = 2, int outputs = 2,
                                                  double sampleRate = 48000.0, int blockSize = 480);

juce::AudioBuffer<float> noise(int channels, int length, int seed = 7);

// Runs one host block through the processor in place.
void process(Pellis::PluginProcessor& processor, juce::AudioBuffer<float>& buffer);

// The main plug-in's side of the link, as far as the send needs it: a server on
// a channel of this test's own, and what it was told.
struct Peer
{
    Peer();

    Link::ChannelConfig channel() const { return { magic, server.getPort() }; }
    // The header of the send's segment on the server's side, null while there is none.
    void* segment();
    float* audioBlock(int object) const;

    std::uint32_t magic;
    SNSDK::SImplementation server;
    KZ::Receiver listener;
    std::int64_t clientId = 0;
    SNSDK::ClientData client;
    SNSDK::InstanceConfig config;
    int registrations = 0, configs = 0, shutdowns = 0;
    std::string confirmedName;
    std::int64_t grantedUid = 0;
};
} // namespace SendTest
