#pragma once

#include "crawler/crawler.h"

// Courtesy before a page's request: the delay between two requests to its
// host, and its host's robots.txt.
namespace qb::crawler {

// Whether the link page url may be asked for now; if so, its host's delay
// starts. Otherwise the step waits (the crawl timer armed for the end of the
// delay, or robots.txt on its way, whose arrival arms it), or robots.txt
// forbids the page: it is given up with the reason, its node drawn failed,
// and the walk goes on.
bool pageMayGo(Ctx& ctx, const QString& url);

// How asking for the start page went.
enum class StartRead {
    Asked, // asked for, or to be asked for once its host may be asked (the start read marked out)
    Failed, // the fetcher cannot ask for it
    Refused, // robots.txt forbids it
    Unreadable, // its host is left alone: its robots.txt could not be read
};
StartRead readStartPage(Ctx& ctx);
// A start page that waited for its host: the crawl timer's tick asks for it
// now. False when the start page does not wait (the tick is the walk's).
bool startPageTick(Ctx& ctx);
// The start page is not to be had: the ending of a site that is not there,
// with the reason told to the hooks.
void startPageLost(Ctx& ctx, StartRead why);

// Stop: nothing waits for a host any more.
void forgetHostWaits(Ctx& ctx);

} // namespace qb::crawler
