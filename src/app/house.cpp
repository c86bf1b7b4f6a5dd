/*
 * Builds the collector, views, tools and crawler over one set of ports and one shared state s; the
 * crawler is also handed the collector and the views.
 */
#include "app/house.h"

namespace qb {

// Members are built in the order the class declares them, not as listed here, so each state must
// be declared before the member that dereferences it.
House::House(const Ports& p)
    : ports(p)
    , collectorState(collector::makeState())
    , collectorPorts { ports.fileTimer, ports.stallTimer, ports.clock, ports.sockets, ports.status,
        ports.commands, ports.prompt, ports.shell }
    , collector { *collectorState, s, collectorPorts, collectorHooks, timing }
    , windowPorts { ports.tree, ports.list, ports.status, ports.commands, ports.prompt, ports.shell }
    , views { viewState, s, windowPorts, viewHooks }
    , tools { s, windowPorts }
    , crawlerState(crawler::makeState())
    , crawlerPorts { ports.urlTimer, ports.watchdog, ports.fetcher, ports.robotsFetcher, ports.tree,
        ports.list, ports.status, ports.commands, ports.prompt, ports.shell }
    , crawler { *crawlerState, s, crawlerPorts, collector, views, timing, crawlerHooks }
{
}

} // namespace qb
