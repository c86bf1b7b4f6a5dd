#pragma once

#include "crawler/crawler.h"
#include "crawler/robotsbook.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QObject;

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
    // The step's files are on their way to storing: the next step, or the
    // run's end, waits until storing has them.
    bool handing = false;
    // The step asked for the next one at once meanwhile: it comes as soon as storing has them.
    bool stepWhenHanded = false;
    // URLs of the pages this walk has fetched or listed again, as visitKey
    // gives them (no fragment, no session): a later link to one of them is a
    // duplicate and is skipped.
    QSet<QString> visited;
    // The list as the crawl last handed it to storing (its first row's id and
    // the id after its last; -1 = never): a step that leaves it so has nothing
    // to store and needs no batch.
    int rowsBatchedFirst = -1;
    RowId rowsBatchedNext = RowId::None;
    // The first row the next automatic batch takes (None = the list's first
    // row): rows before it went to earlier batches.
    RowId batchFrom = RowId::None;
};

// Where a worker posts a page's findings: the receiver is cleared, under the
// lock, before it goes, so a worker that ends late posts to nobody.
struct ScanMailbox {
    std::mutex lock;
    QObject* receiver = nullptr;
};

// The page scan that runs on a worker, if any (scanjob.cpp).
struct ScanRun {
    ScanRun();
    ~ScanRun();
    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    // The scan whose findings are awaited; a new number drops what an older one brings.
    std::uint64_t id = 0;
    bool busy = false;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<ScanMailbox> mailbox;
    std::unique_ptr<QObject> receiver; // made on the window's thread at the first large page
};

// The style sheets of the page just scanned, read one after another before
// its step goes on: their url()s join the page's files.
struct SheetRead {
    QSet<QString> had; // the sheets this crawl has asked for: each is read once
    QStringList waiting; // the page's, still to be read
    bool busy = false; // the page's step waits for its sheets
    bool waitsForHost = false; // the next sheet waits out its host's delay on the crawl timer
    bool startPage = false; // the page is the start page
    QString pageUrl; // the page as its read was asked for
    int ticked = 0; // the page's tick, which its files take
};

struct State {
    Range range;
    Walk walk;
    SheetRead sheets;
    RobotsBook robots;
    ScanRun scan;
    // The page read last gave no href=, src= or refresh link and its uncut
    // rest says "not found", or nothing was read (true from the moment a read
    // begins): a manual step then ends with "指定サイトが見つかりません".
    bool pageNotFound = true;
    // While a page is scanned: the smaller sizes of its images, which are not
    // taken when only the largest size of each is stored.
    QSet<QString> smallerSizes;
};

} // namespace qb::crawler
