#include "base/watchdogarm.h"

namespace qb {

void restartWatchdog(Ctx& ctx)
{
    arm(ctx.p.watchdog, ctx.timing.watchdogMs);
}

} // namespace qb
