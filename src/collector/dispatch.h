#pragma once

#include "collector/collector.h"

// Handing a batch's files and due retries to the sockets. Every event that
// may free a socket comes here: the transfer says what became of the attempt,
// the attempt's end is settled, and a dispatch pass follows.
namespace qb::collector {

// A pass: retries whose pause is over go out first, then the idle sockets
// take the next files, and the batch closes when nothing is left.
void dispatchPass(Ctx& ctx);
// The dispatch timer's tick: a pending retry's pause is over.
void dispatchTick(Ctx& ctx);
// The stall timer's tick: every transfer silent for the watchdog's wait has
// failed an attempt; the others go on.
void stallTick(Ctx& ctx);

// Socket k's events.
void socketConnected(Ctx& ctx, int k);
void socketData(Ctx& ctx, int k);
void socketClosed(Ctx& ctx, int k);
void socketError(Ctx& ctx, int k);

// A storing batch is open: files wait, travel or pause.
bool storingRunning(const Ctx& ctx);
// The batch's files that wait for a socket, paused ones included; 0 without a batch.
int filesWaiting(const Ctx& ctx);

} // namespace qb::collector
