#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace TestHost
{
// A session as a multi-threaded DAW plays it: send plug-ins on tracks of their
// own and main plug-ins (renderers) on buses of their own, each instance on an
// audio thread of its own, started in a new order every period and running at
// the same time. Every renderer has one source per send, bound to it.
struct LinkSessionSettings
{
    juce::File renderer; // the main plug-in's bundle
    juce::File send;     // the send plug-in's bundle
    int sends = 4;
    int renderers = 2;
    int periods = 10000;
    int blockSize = 512;
    double sampleRate = 48000.0;
    unsigned seed = 1;
    enum class Order
    {
        random,        // a new order every period, the instances overlapping
        sendsFirst,    // every send, then every renderer, one after the other
        renderersFirst // the other way round
    };
    Order order = Order::random;
    // From this period on the sends are no longer processed (their tracks stop); -1 never.
    int stopSendsAt = -1;
    // From this period on the sends' tracks are silent but still processed; -1 never.
    int silenceSendsAt = -1;
    // Each send's track is silent but for one full-scale sample at this sample
    // plus 100 times the send's number; -1: each plays noise of its own.
    juce::int64 impulseAt = -1;
    // The renderers without their reverb (only the direct sound of the sources).
    bool dryOnly = false;
    // Sessions that must overlap (in other processes): each leaves a file in
    // this folder once its sends are registered, and plays when `peers` are there.
    juce::File rendezvous;
    int peers = 1;
};

struct LinkSessionReport
{
    // One per renderer, periods x blockSize samples.
    std::vector<juce::AudioBuffer<float>> outputs;
    // Periods in which an instance started before the one started ahead of it had ended.
    juce::int64 overlappingPeriods = 0;
    // Periods in which some renderer was started before some send.
    juce::int64 renderersAheadPeriods = 0;
};

// Loads the instances, waits until every send is registered and mapped, runs
// the periods offline (so that the renderers come out the same every time) and
// keeps the renderers' outputs. Message thread.
bool runLinkSession(const LinkSessionSettings& settings, LinkSessionReport& report, juce::String& error);
} // namespace TestHost
