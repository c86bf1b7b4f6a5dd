/*
 * Carries the frontier's cursor and level out to a link file and back, and cancels the page reads
 * still out.
 */
#include "crawler/crawlpoint.h"

#include "crawler/crawlstate.h"
#include "crawler/readahead.h"

namespace qb::crawler {

int cursorLink(const Ctx& ctx)
{
    return ctx.own.frontier.cursor();
}

void cancelPageReads(Ctx& ctx)
{
    // Unlike stopCrawl, this leaves the flags in reads set.
    if (ctx.own.reads.start)
        ctx.p.fetcher.cancelAsyncRead(PageRead::Start);
    if (ctx.own.reads.link)
        ctx.p.fetcher.cancelAsyncRead(PageRead::Link, ctx.own.reads.linkSlot);
    dropAllAhead(ctx);
}

tools::CrawlPoint crawlPoint(const Ctx& ctx)
{
    return { cursorLink(ctx), ctx.own.frontier.level };
}

void crawlOpened(Ctx& ctx, const tools::CrawlPoint& point)
{
    dropAllAhead(ctx); // nothing of the table before is waited for
    Frontier& f = ctx.own.frontier;
    // With the jobs emptied, cursor() falls back to this link, so saving again at once keeps the
    // same point.
    f.closeAt(point.curLink);
    f.level = point.crawlLevel;
    f.clicks.clear();
    f.clickedNode = 0;
}

} // namespace qb::crawler
