#pragma once

#include "base/state.h"
#include "base/windowports.h"

#include <functional>

// What the tools' operations are handed: the shared state, the window's
// ports and the hooks the roof wires. The tools keep no state of their own.
namespace qb::tools {

// What a link file keeps of the crawl: the link in hand and the level counter.
struct CrawlPoint {
    int curLink = 0;
    int crawlLevel = 0;
};

// What the tools ask of the crawl above them; the roof wires them once.
// Unwired, a save writes a crawl at its start and an open tells nobody.
struct Hooks {
    // The crawl as a save writes it.
    std::function<CrawlPoint()> crawlPoint = [] { return CrawlPoint {}; };
    // A file was opened: the crawl goes on from what it kept.
    std::function<void(const CrawlPoint&)> crawlOpened = [](const CrawlPoint&) {};
};

struct Ctx {
    Shared& s;
    WindowPorts& p;
    Hooks& hooks;
};

} // namespace qb::tools
