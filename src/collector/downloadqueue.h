#pragma once

#include "base/ctx.h"

namespace qb::collector {

void beginStoring(Ctx& ctx);
// Queues a batch from the list and hands its first entries to the sockets.
void buildFileQueue(Ctx& ctx);
// The dispatch timer's tick: a pending retry's pause is over.
void dispatchTick(Ctx& ctx);
// Hands the queue's next file to socket k (which the caller then connects).
void startTransfer(Ctx& ctx, int k);
// After every stored, failed or given-up attempt: the freed sockets take the
// next entries at once; the batch closes when nothing is left.
void transferEnded(Ctx& ctx);
void finishStoringRun(Ctx& ctx);

} // namespace qb::collector
