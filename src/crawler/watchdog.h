#pragma once

#include "app/base/ctx.h"

namespace qb::crawler {

void watchdogTick(Ctx& ctx);

} // namespace qb::crawler
