#pragma once

// The fakes of the views with real timers and real sockets, for storing runs
// against a loopback server.

#include "app/wiring.h"
#include "fakes.h"
#include "platform/qtsocket.h"
#include "platform/qttimer.h"

#include <array>

namespace qb::test {

struct RealStore {
    RealStore() { connectPorts(ctx); }
    World w;
    QtTimer urlTimer, fileTimer, watchdog;
    std::array<QtSocket, kSocketCount> socks;
    Ports ports { urlTimer, fileTimer, watchdog, w.fetcher, { &socks[0], &socks[1], &socks[2], &socks[3] },
        w.store, w.prompt, w.shell, w.tree, w.list, w.status, w.commands };
    Ctx ctx { w.s, ports };
};

} // namespace qb::test
