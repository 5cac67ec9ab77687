#pragma once

#include "framework/core/Signals.h"
#include "link/InstanceConfig.h"
#include "link/LinkWireFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace SNSDK
{
class SImplementation;
}

namespace MpeghPeer
{
// Stands in for the MPEG-H authoring program: listens on its channel as the
// link's server, accepts a plug-in, sends the program's requests and takes the
// layout it announces and the audio it hands over. Message thread only.
class TestPeer : public KZ::Receiver
{
public:
    struct Options
    {
        // Port 0 picks a free one (tests); a fixed one lets a restarted peer be found again.
        Link::ChannelConfig channel = Link::mpeghChannelOfProcess();
        // Sent with "InstanceConnect" to every plug-in that registers; nothing when not connecting.
        bool connectOnRegister = true;
        juce::String setupOnConnect = "02 - Stereo.xml";
    };

    explicit TestPeer(const Options& options);
    // Tells the plug-in "shutdown".
    ~TestPeer() override;

    bool isValid() const;
    int getPort() const;
    // The plug-in that registered last, while it stays.
    bool hasClient() const noexcept { return clientId != 0; }
    std::int64_t getClientUid() const noexcept { return clientUid; }

    // Requests (reply wanted); the replies arrive in getReplies().
    void sendInstanceConnect(bool connect, const juce::String& setup);
    void sendRenderLevel(int level);
    void sendLoadSpeakerSetup(const juce::String& setup);
    void sendSourceSeparate(int source, bool level1, bool level2, bool level3);
    void sendRequest(const juce::XmlElement& request);
    // Asks the plug-in to announce its configuration again ("ClientUpdate").
    void requestUpdate();

    // Configurations set up so far; the last one with its block pointers.
    int getNumConfigs() const noexcept { return numConfigs; }
    const Link::InstanceConfig& getConfig() const noexcept { return config; }
    // The last "ConfigChange" as the plug-in completed it; null before one arrived.
    const juce::XmlElement* getLastConfigText() const noexcept { return lastConfigText.get(); }
    const std::vector<std::unique_ptr<juce::XmlElement>>& getReplies() const noexcept { return replies; }
    const juce::XmlElement* getLastReply(const juce::String& tag) const;

    // Takes what the plug-in wrote into the output group (the last group) since the
    // last call, up to the segment's write position, and returns the samples taken
    // per channel. Called at least once per 4096 samples the plug-in renders.
    int collectAudio();
    const std::vector<std::vector<float>>& getReceivedAudio() const noexcept { return received; }
    void clearReceivedAudio();

    // The segment header as the program sees it (null without a segment).
    void* getSegmentBase() const;
    int getWritePosition() const;
    // The program may move the write position, or park it at -1.
    void setWritePosition(int position);
    std::int64_t getPositionWord() const;

    // One line per event, for the command-line peer.
    std::function<void(const juce::String&)> log;

private:
    void say(const juce::String& line) const;

    Options options;
    std::unique_ptr<SNSDK::SImplementation> server;
    std::int64_t clientId = 0;
    std::int64_t clientUid = 0;
    Link::InstanceConfig config;
    int numConfigs = 0;
    std::unique_ptr<juce::XmlElement> lastConfigText;
    std::vector<std::unique_ptr<juce::XmlElement>> replies;
    std::vector<std::vector<float>> received;
    int readPosition = 0;
};
} // namespace MpeghPeer
