#pragma once

namespace KZ
{
// The first OpenGL window of a process loads and starts the GL driver (a
// software driver its code generator too), which takes about as long as the
// rest of that window's opening. warmUpGLDriver does it once per process on a
// helper thread, while an editor builds, so that its window finds the driver
// ready. Returns at once; later calls do nothing.
void warmUpGLDriver();
// Waits for the helper thread (tests).
void waitForGLDriverWarmUp();
} // namespace KZ
