#pragma once

#include "app/mailbox.h"
#include "base/gate.h"
#include "base/state.h"
#include "base/timing.h"
#include "base/windowports.h"
#include "collector/collector.h"
#include "crawler/crawler.h"
#include "platform/clock.h"
#include "platform/filefetcher.h"
#include "platform/pagefetcher.h"
#include "platform/textfetcher.h"
#include "platform/timer.h"
#include "platform/userstore.h"
#include "tools/tools.h"
#include "views/views.h"

namespace qb {

// Every port the program uses. The main window builds them from the Qt
// implementations; tests from fakes or real pieces as they need.
struct Ports {
    Timer& urlTimer; // intTimerURL: the crawl scheduler
    Timer& fileTimer; // intTimerFile: the end of a retry's pause
    Timer& watchdog; // wdgTimer: a link page's read
    Timer& stallTimer; // the transfers' watchdog
    Clock& clock; // what the timers' waits are measured on
    PageFetcher& fetcher;
    TextFetcher& robotsFetcher;
    FileFetcher& files; // the files' requests
    UserStore& store;
    Prompt& prompt;
    Shell& shell;
    TreeView& tree;
    FileList& list;
    StatusBar& status;
    Commands& commands;
    Timer& drainTimer; // the mailbox's: a post outside a drain is delivered at the next turn
};

// The program's state and the contexts its operations run in: the shared
// part, each subsystem's own part and the ports each may use, built once over
// the ports. Not copied or moved: the contexts point into it.
struct House {
    explicit House(const Ports& ports);
    House(const House&) = delete;
    House& operator=(const House&) = delete;

    Ports ports;
    // Every hand-over from one subsystem to another, delivered in order.
    Mailbox mail;
    Timing timing;
    Shared s;
    // The politeness both pipelines ask before a request: each host's delay
    // and robots.txt answers, its own to write.
    Gate gate;

    collector::StateHandle collectorState;
    collector::Ports collectorPorts;
    collector::Hooks collectorHooks;
    collector::Ctx collector;

    WindowPorts windowPorts;
    views::State viewState;
    views::Hooks viewHooks;
    views::Ctx views;
    tools::Hooks toolHooks;
    tools::Ctx tools;

    crawler::StateHandle crawlerState;
    crawler::Ports crawlerPorts;
    crawler::Hooks crawlerHooks;
    crawler::Ctx crawler;
};

} // namespace qb
