#pragma once

#include "link/HandledConnection.h"

namespace NSDK
{
class Connection;

// What a client connection hands its elements to; the client implements it.
using ConnectionHandlerBase = Link::ConnectionHandlerOf<Connection>;

// The client's end of its lobby connection or of its pipe. Urgent requests go to the
// front of the request queue (the registration must pass whatever waits).
class Connection : public Link::HandledConnection<Connection>
{
public:
    using HandledConnection::HandledConnection;

    void sendXml(const juce::XmlElement& element, bool replyWanted, bool urgent = false)
    {
        sendXmlCore(element, replyWanted, urgent);
    }
};
} // namespace NSDK
