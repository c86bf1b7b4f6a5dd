#include "collector/stallwatch.h"

#include "collector/collectorstate.h"

namespace qb::collector {

void transferAlive(Ctx& ctx, int k)
{
    // The stall timer is not moved here, on every block: when it ticks early it looks again.
    ctx.own.slot(k).deadlineMs = ctx.p.clock.nowMs() + ctx.timing.watchdogMs;
}

} // namespace qb::collector
