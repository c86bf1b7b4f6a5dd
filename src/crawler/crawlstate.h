#pragma once

#include "crawler/crawler.h"
#include "crawler/robotsbook.h"

#include <QSet>
#include <QString>

#include <optional>

// The crawler's own state. Only src/crawler includes this header; every
// other layer goes through the crawler's entry points.
namespace qb::crawler {

// Where the walk stands beyond the shared cursor. The crawl walks the table
// breadth-first: a range is the run of links found since the previous range
// opened (one link level), and curLink steps through it one link per tick.
struct Range {
    // First link of the range that opens next: curLink + 1 when it opened.
    int rangeFirst = 0;
    // Last link of the open range (linkCount - 1 when it opened); 0 at crawl start.
    int rangeLast = 0;
    // linkCount when the current tick began: equal after the step = the page gave no link.
    int linkCountAtTick = 0;
    // Tick value given to every link found on the page being scanned.
    int pageTicked = 0;
    // Automatic crawl: the tree node that shows curLink (kept when none does); 0 = none.
    int autoNode = 0;
    // Retries made so far for the link page being fetched.
    int pageRetryCount = 0;
};

// How far an automatic walk (a crawl or a ticked-pages run) has come. Pages
// are fetched ahead while the files of the pages before travel; the walk ends
// once its last level is done and storing has nothing left.
enum class Phase {
    Idle, // no walk goes on
    Stepping, // a tick is coming, or a page is on its way or being scanned
    Held, // enough files wait for a socket: the next page waits until fewer do
    Draining, // the last level is done: the run ends when the last file has
};

// The crawl's own bookkeeping of one walk (an automatic crawl or a ticked-pages run).
struct Walk {
    Phase phase = Phase::Idle;
    // The walk's first files start a batch of their own, in place of one that runs.
    bool freshBatch = false;
    // URLs of the pages this walk has fetched or listed again, exactly as
    // written: a later link to one of them is a duplicate and is skipped.
    QSet<QString> visited;
    // The list as the crawl last handed it to storing (its first row's id and
    // the id after its last; -1 = never): a step that leaves it so has nothing
    // to store and needs no batch.
    int rowsBatchedFirst = -1;
    RowId rowsBatchedNext = RowId::None;
    // The first row the next automatic batch takes (None = the list's first
    // row): rows before it went to earlier batches.
    RowId batchFrom = RowId::None;
    // A crawl asked for while a page was being scanned; it starts once the scan has ended.
    std::optional<QString> pendingStart;
};

struct State {
    Range range;
    Walk walk;
    RobotsBook robots;
    // The page read last gave no href=, src= or refresh link and its uncut
    // rest says "not found", or nothing was read (true from the moment a read
    // begins): a manual step then ends with "指定サイトが見つかりません".
    bool pageNotFound = true;
    // While a page is scanned: the smaller sizes of its images, which are not
    // taken when only the largest size of each is stored.
    QSet<QString> smallerSizes;
};

} // namespace qb::crawler
