#include "crawler/watchdog.h"

#include "collector/dispatch.h"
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
    disarm(ctx.p.watchdog);
    if (ctx.s.has(flag::linkFetchBusy)) {
        pageStalled(ctx);
        return;
    }
    // Every silent transfer has failed one attempt; the dispatch then goes on once.
    collector::transfersStalled(ctx.collector);
}

} // namespace qb::crawler
