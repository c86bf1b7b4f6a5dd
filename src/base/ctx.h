#pragma once

#include "base/state.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/filelist.h"
#include "platform/pagefetcher.h"
#include "platform/prompt.h"
#include "platform/shell.h"
#include "platform/socket.h"
#include "platform/statusbar.h"
#include "platform/timer.h"
#include "platform/treeview.h"
#include "platform/userstore.h"

#include <array>

namespace qb {

// The ports an operation may use. The main window builds one from the Qt
// implementations; tests build one from fakes or real pieces as they need.
struct Ports {
    Timer& urlTimer; // intTimerURL: the crawl scheduler
    Timer& fileTimer; // intTimerFile: the download dispatch
    Timer& watchdog; // wdgTimer
    Clock& clock; // what the timers' waits are measured on
    PageFetcher& fetcher;
    std::array<Socket*, kSocketCount> sockets;
    UserStore& store;
    Prompt& prompt;
    Shell& shell;
    TreeView& tree;
    FileList& list;
    StatusBar& status;
    Commands& commands;
};

// Intervals, kept here so that tests can shorten the watchdog and the pauses.
struct Timing {
    int tickMs = 10;
    int watchdogMs = 64000;
    // A file's retry waits retryPauseMs after its first failed attempt, twice
    // that after the second, and so on up to retryPauseCapMs.
    int retryPauseMs = 1000;
    int retryPauseCapMs = 8000;
    // The longest wait a server's Retry-After may ask for.
    int retryAfterCapMs = 30000;
};

struct Ctx {
    AppState& s;
    Ports& p;
    Timing timing {};
};

} // namespace qb
