/*
 * Ties a state owner's registration with the handler to the owner's lifetime.
 */
#include "framework/core/PluginStateDataSource.h"

#include "framework/core/PluginStateHandler.h"

namespace KZ
{
PluginStateDataSource::PluginStateDataSource(PluginStateHandler* stateHandler) : handler(stateHandler)
{
    if (handler != nullptr)
        handler->addSource(this);
}

PluginStateDataSource::~PluginStateDataSource()
{
    // The handler's destructor nulls this pointer, so an owner may outlive it.
    if (handler != nullptr)
        handler->removeSource(this);
}
} // namespace KZ
