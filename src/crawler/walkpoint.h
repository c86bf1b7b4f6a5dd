#pragma once

#include "crawler/crawler.h"

#include <QSet>
#include <QString>

// Where a walk stands beyond the shared cursor, as a value: read to see the
// walk, placed to go on from a known point (a test sets one up this way).
namespace qb::crawler {

struct WalkPoint {
    int rangeFirst = 0; // first link of the range that opens next
    int rangeLast = 0; // last link of the open range
    int linkCountAtTick = 0; // linkCount when the current tick began
    int pageTicked = 0; // the tick the links of the page being read take
    int autoNode = 0; // automatic crawl: the node that shows curLink; 0 = none
    int pageRetryCount = 0; // retries made for the link page being fetched
    QSet<QString> visited; // the pages this walk has had
    bool listBatched = false; // the list as it stands now went to storing last
    RowId batchFrom = RowId::None; // the first row the next automatic batch takes
};

WalkPoint walkPoint(const Ctx& ctx);
void placeWalk(Ctx& ctx, const WalkPoint& point);

} // namespace qb::crawler
