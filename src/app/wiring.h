#pragma once

#include "app/base/ctx.h"

#include <functional>

namespace qb {

// What the window itself does on a port event, beyond the operations.
struct WindowHooks {
    std::function<void()> showPopup; // the "URLｺﾋﾟｰ(&C)" menu at the mouse
};

// Points every port's event at the operation that handles it, once.
void connectPorts(Ctx& ctx, const WindowHooks& hooks = {});

} // namespace qb
