#include "crawler/scheduler.h"

namespace qb::crawler {
void crawlTick(Ctx& ctx) { disarm(ctx.p.urlTimer); }
void finishCrawlStep(Ctx&) {}
} // namespace qb::crawler
