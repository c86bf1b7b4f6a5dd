#pragma once

#include "app/ctx.h"

namespace qb::crawler {

void watchdogTick(Ctx& ctx);
// Disable, set the watchdog interval, enable.
void restartWatchdog(Ctx& ctx);

} // namespace qb::crawler
