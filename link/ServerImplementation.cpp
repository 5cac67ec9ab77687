/*
 * Puts the server interface in front of one connection handler, which does the actual work. The
 * constructors choose the channel; later calls turn a client id into its connection and pass the
 * request on.
 */
#include "link/ServerImplementation.h"

#include "link/LinkMessages.h"

namespace SNSDK
{
namespace
{
ConnectionHandler::Options sendChannelOptions()
{
    const auto channel = Link::sendChannelOfProcess();
    ConnectionHandler::Options options { channel.magic, channel.port };
    options.ownProcessOnly = channel.ownProcessOnly;
    return options;
}
} // namespace

SImplementation::SImplementation() : SImplementation(sendChannelOptions())
{
}

SImplementation::SImplementation(const ConnectionHandler::Options& options)
{
    handler = std::make_unique<ConnectionHandler>(*this, options);
}

SImplementation::~SImplementation()
{
    // The handler keeps a reference to this object, so it is destroyed while the object is still
    // whole.
    handler.reset();
}

bool SImplementation::isValid() const
{
    return handler->isValid();
}

int SImplementation::getPort() const
{
    return handler->getPort();
}

void SImplementation::setInstanceName(std::int64_t clientId, const std::string& name)
{
    handler->setInstanceName(juce::String::fromUTF8(name.c_str()), &handler->connectionOf(clientId), true);
}

void SImplementation::requestClientUpdate(std::int64_t clientId)
{
    // An unknown client is ignored here, whereas setInstanceName and sendMessage throw
    // out_of_range.
    if (auto* connection = handler->findConnection(clientId))
        connection->sendValue(Link::Messages::clientUpdate, {}, false);
}

void SImplementation::sendMessage(std::int64_t clientId, const std::string&, const std::string& xml,
                                  bool replyWanted)
{
    // Looked up first, so an unknown id throws whatever the text holds; XML that does not parse is
    // dropped silently.
    auto& connection = handler->connectionOf(clientId);
    if (const auto element = juce::parseXML(juce::String::fromUTF8(xml.c_str())))
        connection.sendXml(*element, replyWanted);
}

void* SImplementation::getSharedMemoryBase(std::int64_t clientId)
{
    return handler->getSharedMemoryBase(clientId);
}

Server* createServer()
{
    // The caller owns the returned object.
    return new SImplementation();
}
} // namespace SNSDK
