#pragma once

#include "link/InstanceConfig.h"

#include <cstdint>
#include <string>

namespace NSDK
{
// The link client as its user sees it. Strings are UTF-8. Everything runs on the
// message thread except isRegistered and getSharedMemoryBase, which an audio
// thread may call (and setConfig, which is handed to the message thread).
class Client
{
public:
    // Before registration the wish is kept and sent after every registration.
    virtual void requestUID(std::int64_t uid) = 0;
    virtual void setInstanceName(const std::string& name) = 0;
    // Ignored unless registered. The block pointers passed in are not read.
    virtual void setConfig(const InstanceConfig& config) = 0;
    virtual bool isRegistered() const = 0;
    // Parses xml and sends the element (its own tag; name is not read).
    virtual void sendMessage(const std::string& name, const std::string& xml, bool replyWanted) = 0;
    // The header of the mapped segment, or null while no configuration was acknowledged.
    virtual void* getSharedMemoryBase() const = 0;
    virtual ~Client() = default;
};

// The user's callbacks, all on the message thread. Texts are the default text
// form of the whole element.
class MessageReceiver
{
public:
    virtual ~MessageReceiver() = default;
    virtual void onRegistered(std::int64_t uid) = 0;
    virtual void onDisconnected() = 0;
    virtual void onUidGranted(std::int64_t uid) = 0;
    virtual void onInstanceNameConfirmed() = 0;
    virtual void onInstanceNameAssigned(const std::string& name) = 0;
    // The pointers stay valid until the next onConfigChangeStarted, onConfigMapped or the client's end.
    virtual void onConfigMapped(const InstanceConfig& config) = 0;
    virtual void onConfigChangeStarted() = 0;
    virtual void onConfigChangeFinished() = 0;
    virtual void onMessage(const std::string& tag, const std::string& xml) = 0;
    virtual void onAck(const std::string& tag, const std::string& xml) = 0;
    virtual void onRequest(const std::string& tag, const std::string& requestXml, std::string& replyXml) = 0;
    virtual void onConfigChangeText(std::string& xml) = 0;
};

struct ClientInfo
{
    std::string pluginName;
    std::string manufacturerName;
};

// A new client on the send channel; the caller owns it.
Client* createClient(MessageReceiver* receiver, const ClientInfo& info);
} // namespace NSDK
