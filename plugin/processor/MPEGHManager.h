#pragma once

#include "framework/core/Signals.h"

#include <mutex>

// The hand-over of the rendering to an MPEG-H authoring program beside the
// host. For now only its mutex, which the audio road takes right after the
// kernel's lock; the link client and the hand-over itself come later.
class MPEGHManager : public KZ::Receiver
{
public:
    std::mutex& getMutex() noexcept { return mutex; }

    // Audio thread, both locks held. True when the block went to the authoring
    // program (the plug-in's own outputs then stay silent); never, for now.
    bool sendToMpeghInstance(const float*, int, int) noexcept { return false; }

private:
    std::mutex mutex;
};
