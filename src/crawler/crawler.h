#pragma once

#include "base/failreason.h"
#include "base/filejob.h"
#include "base/gate.h"
#include "base/state.h"
#include "base/timing.h"
#include "collector/collector.h"
#include "platform/commands.h"
#include "platform/filelist.h"
#include "platform/pagefetcher.h"
#include "platform/prompt.h"
#include "platform/shell.h"
#include "platform/statusbar.h"
#include "platform/timer.h"
#include "platform/treeview.h"
#include "views/views.h"

#include <functional>
#include <memory>
#include <vector>

// The crawler's face: what its operations are handed. Its state (the open
// range, the walk, a pending start) is its own, behind a handle the roof
// holds; it shows pages through the views' context, reads where storing
// stands through the collector's, and hands on through its hooks what
// storing and the roof are to hear: the roof posts each to its taker.
namespace qb::crawler {

struct State; // crawlstate.h, seen only inside src/crawler
struct StateDeleter {
    void operator()(State* s) const;
};
using StateHandle = std::unique_ptr<State, StateDeleter>;
StateHandle makeState();

struct Ports {
    Timer& urlTimer; // intTimerURL: the crawl scheduler
    Timer& watchdog; // wdgTimer, shared with the collector: it times a link page's read
    PageFetcher& fetcher;
    TreeView& tree;
    FileList& list;
    StatusBar& status;
    Commands& commands;
    Prompt& prompt;
    Shell& shell;
};

// A page's read is over for good: had (read and scanned), or given up, and why.
struct PageEnd {
    QString url;
    FailReason failure; // FailKind::None: had

    bool had() const { return !failure.failed(); }
};

// A walk's step found files for storing: a batch of their own (fresh), or
// joining the open one; total is what the batch counts.
struct FilesFound {
    std::vector<FileJob> files;
    int total = 0;
    bool fresh = false;
};

// What the crawl asks of storing besides files.
enum class ToStoring {
    NewCrawl, // count from nothing
    Abandon, // a new crawl: the old one's transfers end without a trace
    Stop, // the Stop command: transfers and retries end not stored
    NoFolder, // an automatic crawl without a storage folder: say so
    RobotsKnown, // a robots.txt answer came: files that waited for it may go
};

// What the crawler hands on; the roof wires it once and posts each to its
// taker, so nothing the other side does runs inside a crawl step. Unwired,
// they do nothing.
struct Hooks {
    std::function<void(const PageEnd& end)> pageEnded = [](const PageEnd&) {};
    std::function<void(FilesFound found)> filesFound = [](FilesFound) {};
    std::function<void(ToStoring order)> storing = [](ToStoring) {};
};

struct Ctx {
    State& own;
    Shared& s;
    Ports& p;
    const collector::Ctx& collector; // read only: what storing holds and how far it is
    views::Ctx& views;
    const Timing& timing;
    Hooks& hooks;
    Gate& gate; // asked before each page's request; the collector's files ask it too
};

} // namespace qb::crawler
