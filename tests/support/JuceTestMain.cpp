// Runs GoogleTest with JUCE initialised on the main thread, which then acts as
// the message thread (timers, parameters and plug-in hosting need one).
#include "TestIsolation.h"
#include "framework/core/LockChecks.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestSupport::isolateFromTheMachine();
    // The lock rules are checked in every test, as in debug builds.
    KZ::LockChecks::setEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
