/*
 * Builds the program's state and ties each subsystem's context to the shared state and to the
 * ports it may use.
 */
#include "app/house.h"

#include "crawler/robots.h"

namespace qb {

// Members are built in the order the struct declares them, whatever the order here. Keep each one
// below those it takes from: gate needs s, collector needs gate, and crawler needs collector,
// views and gate.
House::House(const Ports& p)
    : ports(p)
    , mail(ports.drainTimer)
    , gate(s.opt, ports.robotsFetcher, crawler::kMaxRobotsBytes)
    , collectorState(collector::makeState())
    , collectorPorts { ports.fileTimer, ports.stallTimer, ports.clock, ports.files, ports.status,
        ports.commands, ports.prompt, ports.shell }
    , collector { *collectorState, s, collectorPorts, collectorHooks, timing, gate }
    , windowPorts { ports.tree, ports.list, ports.status, ports.commands, ports.prompt, ports.shell }
    , views { viewState, s, windowPorts, viewHooks }
    , tools { s, windowPorts, toolHooks }
    , crawlerState(crawler::makeState())
    , crawlerPorts { ports.urlTimer, ports.watchdog, ports.fetcher, ports.tree, ports.list, ports.status,
        ports.commands, ports.prompt, ports.shell }
    , crawler { *crawlerState, s, crawlerPorts, collector, views, timing, crawlerHooks, gate }
{
}

} // namespace qb
