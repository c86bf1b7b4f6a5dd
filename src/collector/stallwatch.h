#pragma once

#include "collector/collector.h"

// Each transfer is timed on its own: 64 s without a sign of life (the start
// of an attempt, a block of its answer) and its attempt has failed.
namespace qb::collector {

// Slot k's transfer showed a sign of life: its wait starts again.
void transferAlive(Ctx& ctx, int k);

} // namespace qb::collector
