#include "framework/gui/ElementFactory.h"

#include "framework/gui/GUIElement.h"

namespace KZ
{
ElementFactory ElementFactory::makeDefault()
{
    // One line per element kind as the kinds arrive, e.g.
    // factory.button = [](const ButtonDescription& d, PluginEditorCommons& e) { return std::make_unique<GUIButton>(d, &e); };
    ElementFactory factory;
    return factory;
}
} // namespace KZ
