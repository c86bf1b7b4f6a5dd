#pragma once

#include "collector/collector.h"

// Handing a batch's files and pending retries to the sockets.
namespace qb::collector {

// After every stored, failed or given-up attempt (and once a batch is
// queued): the freed sockets take the next files at once; the batch closes
// when nothing is left.
void transferEnded(Ctx& ctx);
// The dispatch timer's tick: a pending retry's pause is over.
void dispatchTick(Ctx& ctx);
// Hands the queue's next file to socket k (which the caller then connects).
void startTransfer(Ctx& ctx, int k);

// A storing batch has transfers running, retries waiting or its timer armed.
bool storingRunning(const Ctx& ctx);

} // namespace qb::collector
