/*
 * Declares the watchdog's handler for a silent link page or transfers.
 */
#pragma once

#include "base/ctx.h"

namespace qb::crawler {

void watchdogTick(Ctx& ctx);

} // namespace qb::crawler
