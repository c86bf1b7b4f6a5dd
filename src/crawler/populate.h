#pragma once

#include "base/ctx.h"

namespace qb::crawler {

// Shows the children of curLink: page nodes (manual mode) and file rows.
void showPageChildren(Ctx& ctx);

} // namespace qb::crawler
