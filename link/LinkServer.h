#pragma once

#include "framework/core/Signals.h"
#include "link/InstanceConfig.h"

#include <cstdint>
#include <string>

namespace SNSDK
{
// What a client told the server. Strings are UTF-8.
struct ClientData
{
    std::int64_t uid = 0; // 0 until registered
    std::string pluginName;
    std::string manufacturerName;
    std::string instanceName;
};

// The link server as the main plug-in sees it. A clientId names one connected
// client for as long as its pipe exists. Signals are emitted synchronously on the
// message thread, inside the server's message handling; callbacks may call the
// operations. Texts are the default text form of the whole element.
class Server
{
public:
    virtual bool isValid() const = 0;
    // Stores the name and sends "newInstanceName". Unknown clientId: std::out_of_range.
    virtual void setInstanceName(std::int64_t clientId, const std::string& name) = 0;
    // Asks the client to announce its configuration again; an unknown clientId does nothing.
    virtual void requestClientUpdate(std::int64_t clientId) = 0;
    // Sends the parsed element (its own tag; name is not read). Text that does not
    // parse sends nothing. Unknown clientId: std::out_of_range.
    virtual void sendMessage(std::int64_t clientId, const std::string& name, const std::string& xml,
                             bool replyWanted) = 0;
    // The header of the client's segment, null while it has none. Unknown clientId: std::out_of_range.
    virtual void* getSharedMemoryBase(std::int64_t clientId) = 0;
    virtual ~Server() = default;

    KZ::Sender<const bool> serverStarted;
    KZ::Sender<std::int64_t, const ClientData&> clientRegistered;
    KZ::Sender<std::int64_t> clientShutdown;
    KZ::Sender<std::int64_t, const std::string&> instanceNameConfirmed;
    KZ::Sender<std::int64_t, std::int64_t> uidGranted;
    // The record and its segment stay valid until the configReady of the client's
    // next configuration returns, or until its clientShutdown.
    KZ::Sender<std::int64_t, const InstanceConfig&> configReady;
    KZ::Sender<std::int64_t, const std::string&, const std::string&> clientMessage;
    KZ::Sender<std::int64_t, const std::string&, const std::string&> clientAck;
    KZ::Sender<std::int64_t, const std::string&, const std::string&, std::string&> clientRequest;
    KZ::Sender<std::int64_t, const std::string&> configText;
    KZ::Sender<> configChangeBegin;
    KZ::Sender<> configChangeEnd;
};

// A new server on the send channel; the caller owns it.
Server* createServer();
} // namespace SNSDK
