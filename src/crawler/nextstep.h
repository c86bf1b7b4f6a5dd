#pragma once

#include "base/jobs.h"
#include "crawler/crawler.h"

namespace qb::crawler {

// The tick of the crawl timer.
void crawlTick(Ctx& ctx);
// Takes the next step now when it is armed to come at once: a page just
// read asks for the next one before the window's next turn.
void stepIfDue(Ctx& ctx);
// The end of every link step.
void finishCrawlStep(Ctx& ctx);

// A click on a tree node, as a job for its link and node. Taken: the crawl's
// cursor moves to the link, and the views go on with the click. A click that
// came while a step ran or a walk went on (waits) only selected; a manual one
// waits as a job and is taken, as a click of its own, once the step is over.
void pageClicked(Ctx& ctx, const PageJob& job, bool waits);
// The page of the click just taken is not scanned yet: the crawl fetches it.
void fetchClickedPage(Ctx& ctx);
// A start page or link page is on its way or being scanned, or a crawl step is
// armed, or an automatic or ticked-pages run walks the table: a click must not
// move the cursor now.
bool cursorBusy(const Ctx& ctx);
// A manual step is over: a click that waited comes next, on the crawl timer.
void postWaitingClick(Ctx& ctx);

} // namespace qb::crawler
