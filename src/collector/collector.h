#pragma once

#include "base/gate.h"
#include "base/state.h"
#include "base/timing.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/prompt.h"
#include "platform/shell.h"
#include "platform/socket.h"
#include "platform/statusbar.h"
#include "platform/timer.h"

#include <array>
#include <functional>
#include <memory>

// The collector's face: what its operations are handed. Its state (the queue,
// the sockets' transfers, the counts) is its own, behind a handle the roof
// holds; the entry points are in downloadqueue.h, dispatch.h, attemptend.h
// and progress.h.
namespace qb::collector {

inline constexpr int kSocketCount = 4;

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
    std::array<Socket*, kSocketCount> sockets;
    StatusBar& status;
    Commands& commands;
    Prompt& prompt;
    Shell& shell;
};

// What the collector tells the layers above it; the roof wires them once.
// Unwired, they do nothing.
struct Hooks {
    // Every row of the file shows what became of it.
    std::function<void(const QString& url, RowIcon icon)> showFile = [](const QString&, RowIcon) {};
    // A batch closed: nothing waits, travels or pauses any more.
    std::function<void()> batchEnded = [] {};
    // Sockets took files of the batch; so many still wait for one (paused ones included).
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
