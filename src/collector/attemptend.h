#pragma once

#include "base/timing.h"
#include "collector/collector.h"
#include "collector/transfer.h"

// How a file's attempt ends: stored, retried after a pause, or given up; and
// every transfer ended at once.
namespace qb::collector {

// The pause before retry number `retry` (1 = the first) of a file, with the
// server's Retry-After in seconds (-1 = none).
int retryPauseMs(const Timing& t, int retry, int retryAfterSec);

// Acts on what ended slot k's attempt. A failed attempt (and a redirect's
// hop, without a pause) puts the file back in the queue to wait out a growing
// pause, or, with its retries used up, gives the file up. A file given up
// shows "ListP", the reason in panel 1, counts as failed, and its rows keep
// why (the reason when empty) until it is tried again. Slot k is free
// afterwards either way.
void endAttempt(Ctx& ctx, int k, const Outcome& o);

// Stop: every busy transfer, and every file waiting out a retry pause, ends
// shown as stopped (not failed: what is kept of it waits for the next run), and the batch stops where it is
// (the files still waiting stay as they are); nothing is counted, no partial file stays behind.
void stopAllTransfers(Ctx& ctx);
// A new crawl, or the program's end: every attempt ends and the batch is
// forgotten; nothing is counted or shown, no
// partial file stays behind.
void abandonAllTransfers(Ctx& ctx);

} // namespace qb::collector
