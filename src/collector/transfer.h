#pragma once

#include "app/base/ctx.h"

namespace qb::collector {

// Starts the current attempt of socket k: on the connection it holds open to
// the URL's host, port and scheme, else on a new one.
void connectSocket(Ctx& ctx, int k);

void socketConnected(Ctx& ctx, int k);
void socketData(Ctx& ctx, int k);
void socketClosed(Ctx& ctx, int k);
void socketError(Ctx& ctx, int k, int code);

// The current attempt on socket k failed on the server's side: retry after a
// pause or give up (failAttempt), then let the dispatch go on.
void transferFailed(Ctx& ctx, int k);
// The one rule for a failed attempt: end it, then schedule the file's retry
// (after a growing pause, unless pause is false) or, with its retries used
// up, give the file up.
void failAttempt(Ctx& ctx, int k, bool pause = true);
// Ends every busy socket's attempt and clears its busy bit (a new crawl, the
// program's end): nothing is counted, no partial file stays behind.
void abandonAllTransfers(Ctx& ctx);
// Gives the file on socket k up: "ListP", the reason in panel 1 (by default
// the not-found text), counted as failed. Its row keeps why (the reason when
// empty) until the file is tried again.
void giveUpFile(Ctx& ctx, int k);
void giveUpFile(Ctx& ctx, int k, const QString& reason, const QString& why = {});
// Ends socket k's attempt without a verdict (stop, watchdog): close, drop its file.
void abandonAttempt(Ctx& ctx, int k);

// The pause before retry number `retry` (1 = the first) of a file, with the
// server's Retry-After in seconds (-1 = none).
int retryPauseMs(const Timing& t, int retry, int retryAfterSec);

} // namespace qb::collector
