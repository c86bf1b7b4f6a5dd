#include "crawler/watchdog.h"

#include "base/int16.h"
#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/transfer.h"
#include "crawler/pagefail.h"

namespace qb::crawler {

namespace {

// A link page that stayed silent: cancel it and move it along its retry cycle.
// No status text: the watchdog speaks for no page.
void pageStalled(Ctx& ctx)
{
    ctx.p.fetcher.cancelAsyncRead(PageRead::Link);
    linkPageFailed(ctx, Retries::UpToLimit);
}

} // namespace

void watchdogTick(Ctx& ctx)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    disarm(p.watchdog);
    if (s.has(flag::linkFetchBusy)) {
        pageStalled(ctx);
        return;
    }
    // Every silent transfer has failed one attempt; the dispatch then goes on once.
    for (int k = 0; k < kSocketCount; ++k)
        if (s.has(flag::socketBusy(k)))
            collector::failAttempt(ctx, k);
    collector::transferEnded(ctx);
}

} // namespace qb::crawler
