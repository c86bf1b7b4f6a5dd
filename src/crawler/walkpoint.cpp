/*
 * Copies the walk's state from the context into one WalkPoint and writes such a value back,
 * rebuilding the frontier's jobs from link numbers and the link table.
 */
#include "crawler/walkpoint.h"

#include "crawler/crawlstate.h"

#include <algorithm>

namespace qb::crawler {

WalkPoint walkPoint(const Ctx& ctx)
{
    const Frontier& f = ctx.own.frontier;
    const Range& r = ctx.own.range;
    const PageReads& reads = ctx.own.reads;
    const Walk& w = ctx.own.walk;
    // Both ends must match: a row added since the last batch moves nextId(), and the list no
    // longer counts as batched.
    const bool batched = w.rowsBatchedFirst == ctx.s.rows.firstId && w.rowsBatchedNext == ctx.s.rows.nextId();
    return { f.cursor(), f.open() ? f.jobs.back().link : f.at, f.open(), f.level, f.clickedNode,
        r.linkCountAtTick, r.pageTicked, r.autoNode, r.pageRetryCount, reads.retryPending, reads.start,
        reads.link, w.visited, batched, w.batchFrom };
}

void placeWalk(Ctx& ctx, const WalkPoint& p)
{
    Frontier& f = ctx.own.frontier;
    f.closeAt(p.curLink);
    if (p.rangeOpen) {
        const std::vector<LinkRecord>& links = ctx.s.table.links;
        // The max gives an open range at least one job: curLink 5 with rangeLast 3 still queues
        // link 5. A link number outside the table is queued with an empty URL.
        for (int link = p.curLink; link <= std::max(p.curLink, p.rangeLast); ++link) {
            const bool known = link >= 0 && static_cast<std::size_t>(link) < links.size();
            f.jobs.push_back(
                { link, known ? links[static_cast<std::size_t>(link)].url : QString(), p.crawlLevel, 0, 0 });
        }
    }
    f.level = p.crawlLevel;
    f.clickedNode = p.clickedNode;
    Range& r = ctx.own.range;
    r.linkCountAtTick = p.linkCountAtTick;
    r.pageTicked = p.pageTicked;
    r.autoNode = p.autoNode;
    r.pageRetryCount = p.pageRetryCount;
    PageReads& reads = ctx.own.reads;
    reads.start = p.startRead;
    reads.link = p.linkRead;
    reads.retryPending = p.retryPending;
    Walk& w = ctx.own.walk;
    w.visited = p.visited;
    // With listBatched set, both marks equal the rows' present ids, so walkPoint reads it back as
    // true until the list changes.
    w.rowsBatchedFirst = p.listBatched ? ctx.s.rows.firstId : -1;
    w.rowsBatchedNext = ctx.s.rows.nextId();
    w.batchFrom = p.batchFrom;
}

} // namespace qb::crawler
