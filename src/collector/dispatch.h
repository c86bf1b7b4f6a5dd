#pragma once

#include "collector/collector.h"

// Handing a batch's files and pending retries to the sockets. Every event
// that may free a socket comes here: the transfer says what became of the
// attempt, the attempt's end is settled, and a dispatch pass follows.
namespace qb::collector {

// A pass: retries whose pause is over go out, the idle sockets take the next
// files, and the batch closes when nothing is left.
void dispatchPass(Ctx& ctx);
// The dispatch timer's tick: a pending retry's pause is over.
void dispatchTick(Ctx& ctx);

// Socket k's events.
void socketConnected(Ctx& ctx, int k);
void socketData(Ctx& ctx, int k);
void socketClosed(Ctx& ctx, int k);
void socketError(Ctx& ctx, int k);

// The watchdog found the transfers silent: each busy one has failed an
// attempt; the dispatch then goes on once.
void transfersStalled(Ctx& ctx);

// A storing batch has transfers running, retries waiting or its timer armed.
bool storingRunning(const Ctx& ctx);

} // namespace qb::collector
