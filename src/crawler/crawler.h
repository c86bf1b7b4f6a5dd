#pragma once

#include "base/failreason.h"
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

// The crawler's face: what its operations are handed. Its state (the open
// range, the walk, a pending start) is its own, behind a handle the roof
// holds; it drives storing through the collector's context, shows pages
// through the views' and tells the roof of each page's end through its hooks.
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

// What the crawler tells the roof; the roof wires it once. Unwired, it does nothing.
struct Hooks {
    // A page's read is over for good: had (read and scanned; FailKind::None),
    // or given up, and why.
    std::function<void(const QString& url, const FailReason& failure)> pageEnded
        = [](const QString&, const FailReason&) {};
};

struct Ctx {
    State& own;
    Shared& s;
    Ports& p;
    collector::Ctx& collector;
    views::Ctx& views;
    const Timing& timing;
    Hooks& hooks;
    Gate& gate; // asked before each page's request; the collector's files ask it too
};

} // namespace qb::crawler
