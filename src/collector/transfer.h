#pragma once

#include "collector/collector.h"

// One file's transfer over its socket: the request, the response as it comes,
// and the file it lands in.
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
// Ends socket k's attempt without a verdict (stop, watchdog): close, drop its file.
void abandonAttempt(Ctx& ctx, int k);

} // namespace qb::collector
