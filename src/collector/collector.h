#pragma once

#include "base/filejob.h"
#include "base/gate.h"
#include "base/state.h"
#include "base/timing.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/filefetcher.h"
#include "platform/prompt.h"
#include "platform/shell.h"
#include "platform/statusbar.h"
#include "platform/timer.h"

#include <functional>
#include <memory>

// The collector's face: what its operations are handed. Its state (the queue,
// the transfers in flight, the counts) is its own, behind a handle the roof
// holds; the entry points are in downloadqueue.h, dispatch.h, attemptend.h
// and progress.h.
namespace qb::collector {

// optMulti's most: the transfers at a time over HTTP/1.1, and so the connections.
inline constexpr int kMaxMulti = 4;
// The streams in flight to one origin that speaks HTTP/2, on its one
// connection: most servers take 100 or 128 at once, and small files want
// many in flight (a round trip each); beyond the server's own limit the stack
// would only queue them.
inline constexpr int kHttp2Streams = 100;

struct State; // collectorstate.h, seen only inside src/collector
struct StateDeleter {
    void operator()(State* s) const;
};
using StateHandle = std::unique_ptr<State, StateDeleter>;
StateHandle makeState();

struct Ports {
    Timer& fileTimer; // intTimerFile: the end of a retry's pause
    // The transfers' watchdog: ticks when the first transfer's 64 s of silence are up.
    Timer& stallTimer;
    Clock& clock;
    FileFetcher& fetcher; // every file's requests, on the program's one network stack
    StatusBar& status;
    Commands& commands;
    Prompt& prompt;
    Shell& shell;
};

// What the collector tells the layers above it; the roof wires them once.
// Unwired, they do nothing.
struct Hooks {
    // The file waits for its transfer (an earlier run's end of it no longer holds).
    std::function<void(const FileJob& job)> fileWaiting = [](const FileJob&) {};
    // Its transfer began, or its retry waits for one: it travels.
    std::function<void(const FileJob& job)> fileStarted = [](const FileJob&) {};
    // The file has ended, once per end (and once more for each later listing of it).
    std::function<void(const FileResult& result)> fileEnded = [](const FileResult&) {};
    // A batch closed: nothing waits, travels or pauses any more.
    std::function<void()> batchEnded = [] {};
    // Files of the batch began to travel; so many still wait (paused ones included).
    std::function<void(int waiting)> filesTaken = [](int) {};
};

struct Ctx {
    State& own;
    Shared& s;
    Ports& p;
    Hooks& hooks;
    const Timing& timing;
    qb::Gate& gate; // asked before each request of a file; the crawler's pages ask it too
};

} // namespace qb::collector
