#pragma once

#include "crawler/crawler.h"

namespace qb::crawler {

// The tick of the crawl timer.
void crawlTick(Ctx& ctx);
// Takes the next step now when it is armed to come at once: a page just
// read asks for the next one before the window's next turn.
void stepIfDue(Ctx& ctx);
// The end of every link step.
void finishCrawlStep(Ctx& ctx);

// A click on a page node not scanned yet: the crawl fetches that one link
// (curLink) for its node (clickedNode).
void fetchClickedPage(Ctx& ctx);
// A start page or link page is on its way or being scanned, or a crawl step is
// armed, or an automatic or ticked-pages run walks the table: curLink and
// clickedNode are in use, and a click must not move them.
bool cursorBusy(const Ctx& ctx);

} // namespace qb::crawler
