#include "crawler/watchdog.h"

#include "app/base/commandsets.h"
#include "app/base/int16.h"
#include "app/base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/transfer.h"
#include "crawler/crawlcontrol.h"
#include "crawler/scheduler.h"

namespace qb::crawler {

namespace {

// A link page that stayed silent: cancel it and move it along its retry cycle.
void pageStalled(Ctx& ctx)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    p.fetcher.cancelAsyncRead(kLinkRead);
    p.commands.setEnabled(Command::FileAdd, true);
    enableStartCommands(ctx);
    s.clear(flag::linkFetchBusy);
    p.tree.setEnabled(true);

    Cursor& c = s.cur;
    if (!s.has(flag::retryPending)) {
        arm(p.urlTimer, ctx.timing.tickMs);
        s.set(flag::retryPending);
        c.pageRetryCount = 1;
        return;
    }
    // At or past the limit: optRetry may have been lowered while the page was retried.
    if (c.pageRetryCount >= s.opt.retry) {
        p.tree.setImage(s.has(flag::autoMode) ? c.autoNode : c.clickedNode, img::CloseP);
        if (!s.has(flag::stopRequested))
            finishCrawlStep(ctx);
        return;
    }
    arm(p.urlTimer, ctx.timing.tickMs);
    ++c.pageRetryCount;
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
