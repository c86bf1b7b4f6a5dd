#include "crawler/readwatch.h"

#include "crawler/crawlstate.h"
#include "crawler/readfail.h"

namespace qb::crawler {

namespace {

// A link page that stayed silent: cancel it and move it along its retry cycle.
// No status text: the watchdog speaks for no page.
void pageStalled(Ctx& ctx)
{
    ctx.p.fetcher.cancelAsyncRead(PageRead::Link, ctx.own.reads.linkSlot);
    linkPageFailed(ctx, Retries::UpToLimit);
}

} // namespace

void watchdogTick(Ctx& ctx)
{
    disarm(ctx.p.watchdog);
    // The transfers are timed apart, each on its own.
    if (ctx.own.reads.link)
        pageStalled(ctx);
}

} // namespace qb::crawler
