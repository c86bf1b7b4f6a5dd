#pragma once

#include "base/timing.h"
#include "platform/timer.h"

namespace qb {

// Disable, set the watchdog interval, enable: any sign of life restarts the 64 s wait.
void restartWatchdog(Timer& watchdog, const Timing& timing);

} // namespace qb
