#pragma once

#include "framework/core/PluginProcessorBase.h"
#include "link/LinkWireFormat.h"
#include "send/AudioKernel.h"
#include "send/ConnectionManager.h"
#include "send/PluginEditorFactory.h"
#include "send/PluginParameterList.h"

namespace Pellis
{
class PluginEditor;

// The send plug-in's processor: one "gain" parameter, the kernel (through the
// base) and the link connection, which is built last and goes first.
class PluginProcessor : public KZ::PluginProcessorBase<PluginProcessor, PluginEditor, AudioKernel, PluginParameterList>
{
public:
    static constexpr const char* productName = "Tessaril Pellis";

    PluginProcessor();
    // Another link channel than the send channel's, e.g. for tests that run a server of their own.
    explicit PluginProcessor(Link::ChannelConfig channel);
    ~PluginProcessor() override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The first parameter with this identifier, or null.
    KZ::AudioParameter* findParameter(const juce::String& identifier) const;

    ConnectionManager& getConnection() noexcept { return connection; }

    static BusesProperties makeBusesProperties();

private:
    ConnectionManager connection;
};
} // namespace Pellis
