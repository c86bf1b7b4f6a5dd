#pragma once

#include "crawler/crawler.h"

// Several link pages in flight: while the page in hand is read, the walk
// asks for the next pages of its range it will fetch, up to the fetcher's
// number of link reads at once. Their reports wait, each until its page's
// turn, so the table, the tree and the link file are those of a walk that
// reads one page at a time. Only in an automatic crawl without a delay per
// host (a delay means one request at a time to each host).
namespace qb::crawler {

// Asks for the pages ahead of the one in hand that the walk will fetch.
void readAhead(Ctx& ctx);
// The page in hand's turn to be fetched from url: true when it was asked for
// ahead. Its read becomes the one in hand; a report that came already is
// handled on the next tick.
bool takeAhead(Ctx& ctx, int link, const QString& url);
// A link page's report for a slot other than the one in hand's: kept for its
// page's turn (true), or, for a page no longer waited for, its file removed.
bool keepAhead(Ctx& ctx, const FetchReport& r);
// The report of the page in hand that came before its turn, handled now;
// false when none waits.
bool handleDue(Ctx& ctx);
// The pages ahead of link that the walk passed over are not waited for:
// their reads end, their files go. dropAllAhead: all of them (Stop, a new
// crawl, the window's close, the walk's end).
void dropAheadBefore(Ctx& ctx, int link);
void dropAllAhead(Ctx& ctx);
// Whether any page is read ahead.
bool readingAhead(const Ctx& ctx);

// The URL a link page is asked for under.
QString requestUrlOf(const QString& url);

} // namespace qb::crawler
