#pragma once

#include "base/ctx.h"

namespace qb::crawler {

// The tick of the crawl timer.
void crawlTick(Ctx& ctx);
// The end of every link step.
void finishCrawlStep(Ctx& ctx);

} // namespace qb::crawler
