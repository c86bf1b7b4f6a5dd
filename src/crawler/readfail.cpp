#include "crawler/readfail.h"

#include "base/commandsets.h"
#include "base/vocab.h"
#include "crawler/crawlstate.h"
#include "crawler/nextstep.h"

namespace qb::crawler {

void siteNotFound(Ctx& ctx, int node)
{
    Ports& p = ctx.p;
    // In a walk only the start page ends this way, and the walk with it.
    ctx.own.walk.phase = Phase::Idle;
    p.status.setText(panel::Message, msg::SiteNotFound);
    p.shell.setBusyPointer(false);
    enableStartCommands(p.commands);
    p.tree.setEnabled(true);
    if (node != 0)
        p.tree.setImage(node, NodeIcon::Failed);
    postWaitingClick(ctx);
}

int fetchNode(const Ctx& ctx)
{
    return ctx.s.has(flag::autoMode) ? ctx.own.range.autoNode : ctx.own.frontier.clickedNode;
}

void linkPageFailed(Ctx& ctx, Retries retries)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    Range& c = ctx.own.range;
    p.commands.setEnabled(Command::FileAdd, true);
    enableStartCommands(p.commands);
    PageReads& reads = ctx.own.reads;
    reads.link = false;
    p.tree.setEnabled(true);

    if (!reads.retryPending) {
        arm(p.urlTimer, ctx.timing.tickMs);
        reads.retryPending = true;
        if (retries == Retries::UpToLimit)
            c.pageRetryCount = 1;
        return;
    }
    // At or past the limit: optRetry may have been lowered while the page was retried.
    if (retries == Retries::UpToLimit && c.pageRetryCount < s.opt.retry) {
        arm(p.urlTimer, ctx.timing.tickMs);
        ++c.pageRetryCount;
        return;
    }
    // The cycle is the page's own: the next page that fails starts afresh.
    reads.retryPending = false;
    p.tree.setImage(fetchNode(ctx), NodeIcon::Failed);
    ctx.hooks.pageEnded({ s.str.pageUrl, FailReason::of(FailKind::SiteNotFound) });
    if (s.has(flag::stopRequested))
        return;
    finishCrawlStep(ctx);
    p.shell.setBusyPointer(false);
}

} // namespace qb::crawler
