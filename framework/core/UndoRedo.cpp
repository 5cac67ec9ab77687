/*
 * Wraps a parameter change as an undoable action that keeps both values, so undo and redo need no
 * other state.
 */
#include "framework/core/UndoRedo.h"

#include "framework/core/AudioParameter.h"

namespace KZ::UndoRedo
{
Action::Action(AudioParameter* p, float newV, float oldV) : parameter(p), newValue(newV), oldValue(oldV) {}

bool Action::perform()
{
    parameter->setValueNotifying(newValue, true, true, false);
    return true;
}

bool Action::undo()
{
    parameter->setValueNotifying(oldValue, true, true, false);
    return true;
}

bool performParameterChange(juce::UndoManager& undoManager, AudioParameter* parameter, float newValue, float oldValue)
{
    if (parameter == nullptr)
        return false;
    undoManager.beginNewTransaction();
    // The undo manager owns the action and performs it at once, so the parameter changes here.
    return undoManager.perform(new Action(parameter, newValue, oldValue));
}
} // namespace KZ::UndoRedo
