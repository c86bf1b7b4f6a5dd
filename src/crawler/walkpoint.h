#pragma once

#include "crawler/crawler.h"

#include <QSet>
#include <QString>

// Where a walk stands, as a value: read to see the walk, placed to go on
// from a known point (a test sets one up this way). Placing it is the
// crawler's own write: it builds the frontier the point describes.
namespace qb::crawler {

struct WalkPoint {
    // The frontier: the link in hand and, while a range is open, the range's
    // last link; placed open, the range runs from curLink to rangeLast.
    int curLink = 0;
    int rangeLast = 0;
    bool rangeOpen = false;
    int crawlLevel = 0;
    int clickedNode = kRootNode; // the node a manual step shows its progress on
    int linkCountAtTick = 0; // linkCount when the current tick began
    int pageTicked = 0; // the tick the links of the page being read take
    int autoNode = 0; // automatic crawl: the node that shows the link in hand; 0 = none
    int pageRetryCount = 0; // retries made for the link page being fetched
    bool retryPending = false; // the link page in hand failed once
    bool startRead = false; // the start page is on its way or being scanned
    bool linkRead = false; // a link page is on its way
    QSet<QString> visited; // the pages this walk has had
    bool listBatched = false; // the list as it stands now went to storing last
    RowId batchFrom = RowId::None; // the first row the next automatic batch takes
};

WalkPoint walkPoint(const Ctx& ctx);
void placeWalk(Ctx& ctx, const WalkPoint& point);

} // namespace qb::crawler
