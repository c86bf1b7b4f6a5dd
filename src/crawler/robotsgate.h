#pragma once

#include "base/courtesy.h"
#include "crawler/crawler.h"
#include "crawler/robots.h"
#include "platform/textfetcher.h"

// robots.txt, with the option on: each host's file is fetched once a crawl,
// before the first page or file of that host goes, and what it forbids is
// left out.
namespace qb::crawler {

// The origin a URL's robots.txt speaks for ("http://host:port", lower case);
// empty for a URL that names no host.
QString robotsOriginOf(const QString& url);
// What a robots.txt read means. A body (whole) is read as rules; a missing
// file (a 4xx status, or too many redirects) or one too large to be read
// whole allows everything; a server error, no answer at all or one cut
// within its body (a reset, a stall) forbids everything, as the host may be
// in trouble.
RobotsRules rulesOf(const TextReply& r);

// What robots.txt says of url. With the option off, or for a URL without a
// host, Allowed. Waiting asks for the host's file (unless it is on its way);
// the ones waiting are told once it has come.
RobotsVerdict robotsVerdict(Ctx& ctx, const QString& url);
// The fetcher's report: the host's rules are kept, the next file is asked
// for, and what waited for this one goes on.
void robotsFetched(Ctx& ctx, const TextReply& r);
// A new crawl reads every file again.
void forgetRobots(Ctx& ctx);

} // namespace qb::crawler
