#pragma once

#include "link/LinkServer.h"
#include "link/LinkWireFormat.h"
#include "link/ServerConnectionHandler.h"

#include <memory>

namespace SNSDK
{
// The link server of the send channel, on the connection handler.
class SImplementation : public Server
{
public:
    SImplementation();
    // Another magic and port, e.g. for tests that must not meet a running plug-in.
    explicit SImplementation(const ConnectionHandler::Options& options);
    // Tells every client "shutdown" (no signal), then releases everything.
    ~SImplementation() override;

    bool isValid() const override;
    void setInstanceName(std::int64_t clientId, const std::string& name) override;
    void requestClientUpdate(std::int64_t clientId) override;
    void sendMessage(std::int64_t clientId, const std::string& name, const std::string& xml,
                     bool replyWanted) override;
    void* getSharedMemoryBase(std::int64_t clientId) override;

    // The lobby's port (differs from the configured one when that was 0).
    int getPort() const;
    ConnectionHandler& getHandler() { return *handler; }

private:
    std::unique_ptr<ConnectionHandler> handler;
};
} // namespace SNSDK
