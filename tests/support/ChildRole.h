#pragma once

// A test that needs a fresh process runs a disabled test of its own
// executable (its "role") in a child and reads what the child wrote.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace ChildRole
{
// Runs `role` ("Suite.DISABLED_Name") in a child process with `environment`
// set for it alone, and waits for it to end with exit code 0.
inline testing::AssertionResult
run(const char* role, const std::vector<std::pair<const char*, juce::String>>& environment, int timeoutMs = 60000)
{
    for (const auto& [name, value] : environment)
        ::setenv(name, value.toRawUTF8(), 1);
    juce::ChildProcess child;
    const juce::StringArray args { juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
                                   juce::String("--gtest_filter=") + role, "--gtest_also_run_disabled_tests" };
    const bool started = child.start(args, 0);
    for (const auto& entry : environment)
        ::unsetenv(entry.first);
    if (! started)
        return testing::AssertionFailure() << role << " did not start";
    if (! child.waitForProcessToFinish(timeoutMs))
        return testing::AssertionFailure() << role << " did not end within " << timeoutMs << " ms";
    if (const auto code = child.getExitCode(); code != 0)
        return testing::AssertionFailure() << role << " ended with exit code " << code;
    return testing::AssertionSuccess();
}
} // namespace ChildRole
