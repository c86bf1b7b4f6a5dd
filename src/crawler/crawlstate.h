#pragma once

#include "base/jobs.h"
#include "crawler/crawler.h"
#include "crawler/robotsbook.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;

// The crawler's own state. Only src/crawler includes this header; every
// other layer goes through the crawler's entry points.
namespace qb::crawler {

// The crawl's frontier: it walks the table breadth-first. A range is the run
// of links found since the previous range opened (one link level); opening
// it queues a job per link, in table order, and each step decides about the
// job at the front. The link in hand is the crawl's cursor (what a link file
// keeps as curLink); nothing outside the crawler writes it.
struct Frontier {
    // The open range's jobs still to decide; the front is the one in hand.
    // Empty: no range is open, and the next step opens one after `at`.
    std::deque<PageJob> jobs;
    // The link in hand last: the cursor while no range is open.
    int at = 0;
    // 1 once the start page is done; each exhausted range adds 1; the
    // automatic crawl ends when it reaches optLevel + 1. Kept in link files.
    int level = 0;
    // The tree node clicked last, the node a manual step shows its progress
    // on; 1 at crawl start, 0 after a link file is opened.
    int clickedNode = kRootNode;
    // Clicks that came while a step ran: each is taken, in order, once the
    // crawl is free again.
    std::deque<PageJob> clicks;

    bool open() const { return !jobs.empty(); }
    int cursor() const { return jobs.empty() ? at : jobs.front().link; }
    // The range closes where it stands: the next one opens after `link`.
    void closeAt(int link)
    {
        jobs.clear();
        at = link;
    }
    // The job in hand is done: true when another of the range comes up.
    bool advance()
    {
        if (jobs.empty())
            return false;
        at = jobs.front().link;
        jobs.pop_front();
        return !jobs.empty();
    }
};

// The page reads the crawl has out.
struct PageReads {
    // The start page is on its way or being scanned: Enter does not restart,
    // and the scan takes the page's title.
    bool start = false;
    // A link page is on its way: Stop and close cancel it, the watchdog times it.
    bool link = false;
    int linkSlot = 0; // the fetcher's slot it is read in
    // The link page in hand failed once: a further failure counts against optRetry.
    bool retryPending = false;
};

// A link page of the open range asked for before its turn, while an earlier
// one is in hand; its report waits for its turn.
struct Ahead {
    int link = 0;
    QString url; // as asked for
    int slot = 1; // the fetcher's slot, never 0 (the page in hand's)
    std::optional<FetchReport> done;
};

// The link pages read ahead of the walk (readahead.cpp).
struct ReadAhead {
    std::vector<Ahead> pages; // in the range's order
    // The report of the page in hand that came before its turn: handled on
    // the crawl timer's next tick, as if it came then.
    std::optional<FetchReport> due;
};

// Where the step in hand stands.
struct Range {
    // linkCount when the current tick began: equal after the step = the page gave no link.
    int linkCountAtTick = 0;
    // Tick value given to every link found on the page being scanned.
    int pageTicked = 0;
    // Automatic crawl: the tree node that shows the link in hand (kept when none does); 0 = none.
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
    Held, // enough files wait for their transfer: the next page waits until fewer do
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
    Frontier frontier;
    PageReads reads;
    ReadAhead ahead;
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
