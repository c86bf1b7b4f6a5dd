#pragma once

#include "base/timing.h"
#include "collector/collector.h"

#include <QString>

// How a file's attempt ends when it does not store the file: the retry rule
// that the transfer and the watchdog share, giving a file up, and ending every
// transfer at once.
namespace qb::collector {

// The pause before retry number `retry` (1 = the first) of a file, with the
// server's Retry-After in seconds (-1 = none).
int retryPauseMs(const Timing& t, int retry, int retryAfterSec);

// The one rule for a failed attempt: end it, then schedule the file's retry
// (after a growing pause, unless pause is false) or, with its retries used
// up, give the file up.
void failAttempt(Ctx& ctx, int k, bool pause = true);
// Gives the file on socket k up: "ListP", the reason in panel 1 (by default
// the not-found text), counted as failed. Its rows keep why (the reason when
// empty) until the file is tried again.
void giveUpFile(Ctx& ctx, int k);
void giveUpFile(Ctx& ctx, int k, const QString& reason, const QString& why = {});

// The watchdog found the transfers silent: each busy one has failed an
// attempt; the dispatch then goes on once.
void transfersStalled(Ctx& ctx);
// Stop: every busy transfer, and every file waiting out a retry pause, ends
// shown as not stored, and the dispatch timer stops; nothing is counted, no
// partial file stays behind.
void stopAllTransfers(Ctx& ctx);
// A new crawl, or the program's end: every attempt ends and every pending
// retry is forgotten (the dispatch timer stops), kept-alive connections
// closed; nothing is counted or shown, no partial file stays behind.
void abandonAllTransfers(Ctx& ctx);

} // namespace qb::collector
