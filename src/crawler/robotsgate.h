#pragma once

#include "crawler/crawler.h"
#include "crawler/robots.h"
#include "platform/textfetcher.h"

// robots.txt, with the option on: each host's file is fetched once a crawl,
// before the first page or file of that host goes (the gate asks for it),
// and what it forbids is left out. Here its answer is read and handed to the
// gate, which keeps it.
namespace qb::crawler {

// What a robots.txt read means. A body (whole) is read as rules; a missing
// file (a 4xx status, or too many redirects) or one too large to be read
// whole allows everything; a server error, no answer at all or one cut
// within its body (a reset, a stall) forbids everything, as the host may be
// in trouble.
// A server error, no answer or an answer cut within its body: the file
// could not be read.
bool robotsUnread(const TextReply& r);
RobotsRules rulesOf(const TextReply& r);

// The fetcher's report: the gate keeps the host's rules and asks for the
// next file, and what waited for this one goes on.
void robotsFetched(Ctx& ctx, const TextReply& r);
// A new crawl reads every file again.
void forgetRobots(Ctx& ctx);

} // namespace qb::crawler
