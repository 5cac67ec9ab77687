#pragma once

#include "link/HandledConnection.h"

namespace SNSDK
{
class Connection;

// What a server connection hands its elements to; the server's handler implements it.
using ConnectionHandlerBase = Link::ConnectionHandlerOf<Connection>;

// The server's end of a lobby connection or of a client's pipe.
class Connection : public Link::HandledConnection<Connection>
{
public:
    using HandledConnection::HandledConnection;

    void sendXml(const juce::XmlElement& element, bool replyWanted) { sendXmlCore(element, replyWanted, false); }
};
} // namespace SNSDK
