#pragma once

#include "link/InstanceConfig.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The message catalogue of the link: tags and attributes as both peers write them.
namespace Link::Messages
{
// Lobby, server to client.
inline constexpr const char* pipeID = "pipeID";

// Pipe, client to server.
inline constexpr const char* clientDescriptor = "ClientDescriptor";
inline constexpr const char* requestUID = "requestUID";
inline constexpr const char* setInstanceName = "setInstanceName";
inline constexpr const char* configChange = "ConfigChange";
inline constexpr const char* shutdown = "shutdown";

// Pipe, server to client.
inline constexpr const char* requestedUID = "requestedUID";
inline constexpr const char* validInstanceName = "validInstanceName";
inline constexpr const char* newInstanceName = "newInstanceName";
inline constexpr const char* clientUpdate = "ClientUpdate";

// Application message of the main plug-in to every send.
inline constexpr const char* automationMode = "automationMode";
inline constexpr const char* automationModeSends = "pellis";
inline constexpr const char* automationModeMain = "tessaril";

// Attributes.
inline constexpr const char* value = "value";
inline constexpr const char* uid = "uid";
inline constexpr const char* pluginName = "pluginName";
inline constexpr const char* manufacturerName = "manufacturerName";
inline constexpr const char* numGroups = "numGroups";
inline constexpr const char* name = "name";
inline constexpr const char* flow = "flow";
inline constexpr const char* formatName = "formatName";
inline constexpr const char* numObjects = "numObjects";
inline constexpr const char* azimuthRate = "azimuth-rate";
inline constexpr const char* elevationRate = "elevation-rate";
inline constexpr const char* distanceRate = "distance-rate";
inline constexpr const char* invalidUid = "invalid";
// On a "ConfigChange" reply: the server set nothing up, and the client must not map.
inline constexpr const char* error = "error";

// A segment for more objects than this is never set up: 256 objects already make
// a 16 MiB segment, and the main plug-in has no more object slots than that.
constexpr std::size_t maxConfigObjects = 256;

// The "ConfigChange" element for a configuration, attributes in wire order.
std::unique_ptr<juce::XmlElement> buildConfigChange(const InstanceConfig& config);

// Reads a "ConfigChange". Groups and objects are looked up by their numbered tags
// and counted only when present, so the announced counts never make us invent or
// loop over children that are not there. Empty when the tag is wrong or the
// configuration holds more than maxConfigObjects objects.
std::optional<InstanceConfig> readConfigChange(const juce::XmlElement& element);

// An element with the tag and one attribute "value".
std::unique_ptr<juce::XmlElement> makeValueMessage(const juce::String& tag, const juce::String& text);
} // namespace Link::Messages
