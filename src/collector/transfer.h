#pragma once

#include "app/base/ctx.h"

namespace qb::collector {

// Connects socket k to the host of its current URL (port and TLS from the URL).
void connectSocket(Ctx& ctx, int k);

void socketConnected(Ctx& ctx, int k);
void socketData(Ctx& ctx, int k);
void socketClosed(Ctx& ctx, int k);
void socketError(Ctx& ctx, int k, int code);
// The current attempt on socket k failed: close, then retry or give up.
void transferFailed(Ctx& ctx, int k);
// Ends every busy socket's attempt and clears its busy bit (a new crawl, the
// program's end): nothing is counted, no partial file stays behind.
void abandonAllTransfers(Ctx& ctx);
// Gives the file on socket k up: "ListP", the not-found text, counted as failed.
void giveUpFile(Ctx& ctx, int k);
// Ends socket k's attempt without a verdict (stop, watchdog): close, drop its temporary file.
void abandonAttempt(Ctx& ctx, int k);

} // namespace qb::collector
