#pragma once

#include "base/ctx.h"

namespace qb {

// Disable, set the watchdog interval, enable: any sign of life restarts the 64 s wait.
void restartWatchdog(Ctx& ctx);

} // namespace qb
