/*
 * Copies a walk's position out of the context into a plain value and writes such a value back,
 * leaving the shared cursor alone.
 */
#include "crawler/walkpoint.h"

#include "crawler/crawlstate.h"

namespace qb::crawler {

WalkPoint walkPoint(const Ctx& ctx)
{
    const Range& r = ctx.own.range;
    const Walk& w = ctx.own.walk;
    // Holds only while both ends of the list equal the recorded ones; a change in either makes it
    // false.
    const bool batched = w.rowsBatchedFirst == ctx.s.rows.firstId && w.rowsBatchedNext == ctx.s.rows.nextId();
    return { r.rangeFirst, r.rangeLast, r.linkCountAtTick, r.pageTicked, r.autoNode, r.pageRetryCount,
        w.visited, batched, w.batchFrom };
}

void placeWalk(Ctx& ctx, const WalkPoint& p)
{
    ctx.own.range
        = { p.rangeFirst, p.rangeLast, p.linkCountAtTick, p.pageTicked, p.autoNode, p.pageRetryCount };
    Walk& w = ctx.own.walk;
    w.visited = p.visited;
    w.rowsBatchedFirst = p.listBatched ? ctx.s.rows.firstId : -1;
    w.rowsBatchedNext = ctx.s.rows.nextId();
    w.batchFrom = p.batchFrom;
}

} // namespace qb::crawler
