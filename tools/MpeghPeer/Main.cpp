// tessaril-mpegh-peer: stands in for the MPEG-H authoring program. Listens on the
// MPEG-H channel, switches every plug-in that registers over to it and reports
// what arrives, one line per event on stdout.
//
//   tessaril-mpegh-peer [--port N] [--magic M] [--setup NAME] [--no-connect]
//                       [--render-level L] [--host-path PATH] [--seconds S]
//
// --host-path: the executable of the host the plug-in runs in; the link only
// hears peers that stamp it. --seconds 0 (the default) runs until killed.
#include "tools/MpeghPeer/MpeghTestPeer.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace
{
class Reporter : public juce::Timer
{
public:
    explicit Reporter(MpeghPeer::TestPeer& p) : peer(p) {}

    void timerCallback() override
    {
        // Often enough that the plug-in never laps the 4096-sample ring.
        total += peer.collectAudio();
        if (++ticks % 100 != 0)
            return;
        double sum = 0.0;
        size_t count = 0;
        for (auto& channel : peer.getReceivedAudio())
        {
            for (auto sample : channel)
                sum += double(sample) * double(sample);
            count += channel.size();
        }
        std::cout << "audio " << peer.getReceivedAudio().size() << " " << total << " "
                  << (count > 0 ? std::sqrt(sum / double(count)) : 0.0) << " " << peer.getPositionWord()
                  << std::endl;
        peer.clearReceivedAudio();
    }

private:
    MpeghPeer::TestPeer& peer;
    long long total = 0;
    int ticks = 0;
};

int usage()
{
    std::cerr << "usage: tessaril-mpegh-peer [--port N] [--magic M] [--setup NAME] [--no-connect]"
                 " [--render-level L] [--host-path PATH] [--seconds S]\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    MpeghPeer::TestPeer::Options options;
    int renderLevel = 0;
    double seconds = 0.0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--no-connect")
            options.connectOnRegister = false;
        else if (! hasValue)
            return usage();
        else if (arg == "--port")
            options.channel.port = juce::String(argv[++i]).getIntValue();
        else if (arg == "--magic")
            options.channel.magic = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        else if (arg == "--setup")
            options.setupOnConnect = juce::String::fromUTF8(argv[++i]);
        else if (arg == "--render-level")
            renderLevel = juce::String(argv[++i]).getIntValue();
        else if (arg == "--host-path")
            Link::setHostPath(juce::String::fromUTF8(argv[++i]));
        else if (arg == "--seconds")
            seconds = juce::String(argv[++i]).getDoubleValue();
        else
            return usage();
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    MpeghPeer::TestPeer peer(options);
    if (! peer.isValid())
    {
        std::cerr << "cannot listen on port " << options.channel.port << "\n";
        return 1;
    }
    int configsSeen = 0;
    peer.log = [&](const juce::String& line) {
        std::cout << line << std::endl;
        if (renderLevel != 0 && line.startsWith("config") && configsSeen++ == 0)
            peer.sendRenderLevel(renderLevel);
    };
    std::cout << "listening " << peer.getPort() << std::endl;

    Reporter reporter(peer);
    reporter.startTimer(10);
    auto* messageManager = juce::MessageManager::getInstance();
    if (seconds > 0.0)
        messageManager->runDispatchLoopUntil(static_cast<int>(seconds * 1000.0));
    else
        messageManager->runDispatchLoop();
    return 0;
}
