#pragma once

#include "collector/collector.h"

// Handing a batch's files and due retries to the fetcher. Every report of a
// request comes here: the transfer says what became of the attempt, the
// attempt's end is settled, and a dispatch pass follows.
namespace qb::collector {

// A pass: retries whose pause is over go out first, then the next files while
// their origin has room, and the batch closes when nothing is left.
void dispatchPass(Ctx& ctx);
// The dispatch timer's tick: a pending retry's pause is over.
void dispatchTick(Ctx& ctx);
// The stall timer's tick: every transfer silent for the watchdog's wait has
// failed an attempt; the others go on.
void stallTick(Ctx& ctx);

// The fetcher's reports of request id.
void fileHead(Ctx& ctx, quint64 id, const FileHead& head);
void fileData(Ctx& ctx, quint64 id);
void fileEnd(Ctx& ctx, quint64 id, FileEnd end);

// A storing batch is open: files wait, travel or pause.
bool storingRunning(const Ctx& ctx);
// The batch's files that wait for a transfer, paused ones included; 0 without a batch.
int filesWaiting(const Ctx& ctx);

} // namespace qb::collector
