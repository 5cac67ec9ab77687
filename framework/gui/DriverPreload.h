#pragma once

#include <thread>

namespace KZ
{
// Loads the OpenGL driver on a helper thread, over an X connection of its own,
// while the first OpenGL editor of the process builds its elements: the
// driver's start (tens of milliseconds with a software renderer) is otherwise
// paid on the message thread when the host's window asks for its pixel
// format. The helper is joined when this goes, so it never outlives the
// editor's construction; its connection stays open for the process, which
// keeps the driver loaded. Later ones do nothing.
class DriverPreload
{
public:
    DriverPreload();
    ~DriverPreload();
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;

    // Whether this one started the helper.
    bool started() const { return helper.joinable(); }

private:
    std::thread helper;
};
} // namespace KZ
