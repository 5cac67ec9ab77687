#pragma once

#include "framework/core/ParameterSet.h"

namespace KZ
{
class PluginStateHandler;

// A state owner: asked once for each part of the state (slot part and shared
// part) and answers with that part's items.
class PluginStateDataSource
{
public:
    // Registers with the handler (when there is one).
    explicit PluginStateDataSource(PluginStateHandler* handler);
    virtual ~PluginStateDataSource();

    PluginStateDataSource(const PluginStateDataSource&) = delete;
    PluginStateDataSource& operator=(const PluginStateDataSource&) = delete;

    // The owner's items of the requested part, without a name item.
    virtual ParameterSet saveState(bool slotPart) = 0;

    // Reads the owner's items of that part back through handler.getStateValue.
    virtual void restoreState(PluginStateHandler& handler, bool slotPart) = 0;

    // Null once the handler is gone.
    PluginStateHandler* handler = nullptr;
};
} // namespace KZ
