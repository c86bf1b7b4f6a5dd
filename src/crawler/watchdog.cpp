#include "crawler/watchdog.h"

namespace qb::crawler {
void watchdogTick(Ctx& ctx) { disarm(ctx.p.watchdog); }
void restartWatchdog(Ctx& ctx) { arm(ctx.p.watchdog, ctx.timing.watchdogMs); }
} // namespace qb::crawler
