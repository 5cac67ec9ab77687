#pragma once

namespace KZ
{
// Loads the OpenGL driver on a helper thread, over the toolkit's X connection
// (one of its own where that is not to be had), while the first OpenGL editor
// of the process builds its elements: the driver's start and its set-up of the
// connection (tens of milliseconds with a software renderer) are otherwise
// paid on the message thread when the host's window asks for its pixel
// format. This waits for the driver when it goes; the helper then stays
// parked, out of the driver, until the toolkit shuts down, and the connection
// stays open, which keeps the driver loaded. Later ones do nothing.
class DriverPreload
{
public:
    DriverPreload();
    ~DriverPreload();
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;

    // Whether this one started the helper.
    bool started() const { return helper != nullptr; }

private:
    void* helper = nullptr;
};
} // namespace KZ
