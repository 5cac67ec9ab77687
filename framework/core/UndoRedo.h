#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace KZ
{
class AudioParameter;

namespace UndoRedo
{
// One undoable change of one host parameter. Perform and redo set the new
// value, undo the old one, each with the full notification of a user edit.
class Action : public juce::UndoableAction
{
public:
    Action(AudioParameter* parameter, float newValue, float oldValue);

    bool perform() override;
    bool undo() override;
    // Edits never merge: each one is its own undo step.
    juce::UndoableAction* createCoalescedAction(juce::UndoableAction*) override { return nullptr; }

private:
    AudioParameter* parameter;
    float newValue;
    float oldValue;
};

// Starts an unnamed transaction and performs the change through the undo manager.
bool performParameterChange(juce::UndoManager& undoManager, AudioParameter* parameter, float newValue, float oldValue);
} // namespace UndoRedo
} // namespace KZ
