#pragma once

#include "base/ctx.h"

namespace qb {

// The commands that start work from nothing: a new crawl, open, add to history.
void enableStartCommands(Ctx& ctx);

} // namespace qb
