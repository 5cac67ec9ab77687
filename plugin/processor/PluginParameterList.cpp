#include "plugin/processor/PluginParameterList.h"

#include "plugin/processor/PluginProcessor.h"

PluginParameterList::PluginParameterList(PluginProcessor& processor)
{
    // REAPER shows Audio Unit parameters without names as blanks it cannot
    // tell apart, so there they are numbered.
    const bool numbered = juce::PluginHostType().isReaper()
                          && processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit;
    descriptors.reserve(numGenericParameters + 1);
    for (int i = 1; i <= numGenericParameters; ++i)
    {
        KZ::ParameterDescriptor descriptor;
        descriptor.name = numbered ? juce::String(i) : juce::String();
        // Hosts need a title for every parameter; a lane's names replace it.
        descriptor.untitledName = "Slot " + juce::String(i);
        descriptor.savedInState = true;
        descriptors.push_back(descriptor);
    }
}
