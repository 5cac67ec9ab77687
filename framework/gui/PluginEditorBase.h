#pragma once

#include "framework/gui/PluginEditorCommons.h"

#include <memory>

namespace KZ
{
// Binds the editor base to a product's processor, editor and description
// types. `DescriptionType` derives from GUIDescription and is built from the
// product's editor: `DescriptionType(EditorType&)`.
template <typename ProcessorType, typename EditorType, typename DescriptionType>
class PluginEditorBase : public PluginEditorCommons
{
public:
    explicit PluginEditorBase(ProcessorType& processor) : PluginEditorCommons(processor), product(processor) {}

    // The description must outlive every element and the OpenGL surface.
    ~PluginEditorBase() override { closeEditor(); }

    GUIDescription* getGUIDescription() const override { return description.get(); }

    void createGUIDescription() override
    {
        description.reset();
        // Called from initialiseEditor, when the product's editor is complete.
        description = std::make_unique<DescriptionType>(static_cast<EditorType&>(*this));
    }

    ProcessorType& getProcessor() const noexcept { return product; }

private:
    ProcessorType& product;
    std::unique_ptr<DescriptionType> description;
};
} // namespace KZ
