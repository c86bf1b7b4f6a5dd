#pragma once

#include "app/ctx.h"

namespace qb {

// Points every port's events at the operations that handle them.
void connectPorts(Ctx& ctx);

} // namespace qb
