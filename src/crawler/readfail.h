#pragma once

#include "crawler/crawler.h"

namespace qb::crawler {

// The ending of a page that is not there: "指定サイトが見つかりません", the
// default pointer, the start commands and the tree back, and the page's node
// (0 = none) drawn failed; no walk goes on.
void siteNotFound(Ctx& ctx, int node);

// How many more times a failed link page is fetched.
enum class Retries {
    UpToLimit, // optRetry times in all
    One, // one retry whatever optRetry says (the host does not resolve)
};

// A link page's read failed or stalled (its read is already over): the link
// fetch ends, then the page moves one step along its retry cycle. The first
// failure arms the crawl timer for another try with retryPending set; later
// ones count up to the limit; past it the page's node is drawn failed and,
// unless the user stopped, the crawl goes on with the next link.
void linkPageFailed(Ctx& ctx, Retries retries);

// The node that shows the link page being fetched.
int fetchNode(const Ctx& ctx);

} // namespace qb::crawler
