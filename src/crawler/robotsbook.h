#pragma once

namespace qb::crawler {

// Which of the crawl's page requests waits for a host's robots.txt (the
// gate keeps the files themselves). Part of the crawler's own state.
struct RobotsBook {
    bool walkWaits = false; // the walk's next page waits for a file
    bool startWaits = false; // the start page waits for its host (its file, or the delay)
};

} // namespace qb::crawler
