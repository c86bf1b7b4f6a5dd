/*
 * Arms the given timer with the watchdog interval taken from timing.
 */
#include "base/watchdogarm.h"

namespace qb {

void restartWatchdog(Timer& watchdog, const Timing& timing)
{
    arm(watchdog, timing.watchdogMs);
}

} // namespace qb
