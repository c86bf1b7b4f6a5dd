#pragma once

#include "crawler/crawler.h"
#include "tools/tools.h"

// The crawl's cursor as the layers above it read it; the crawler alone moves it.
namespace qb::crawler {

// The link in hand: the page a step decides about, or the page clicked last,
// whose files the list shows.
int cursorLink(const Ctx& ctx);
// The window closes: the start page's and the link pages' reads end.
void cancelPageReads(Ctx& ctx);

// What a link file keeps of the crawl, computed from the frontier.
tools::CrawlPoint crawlPoint(const Ctx& ctx);
// A link file was opened: the frontier starts over from what it kept, with
// no range open and no node clicked.
void crawlOpened(Ctx& ctx, const tools::CrawlPoint& point);

} // namespace qb::crawler
