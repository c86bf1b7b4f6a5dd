#include "crawler/readahead.h"

#include "base/linkkind.h"
#include "base/urlkind.h"
#include "crawler/crawlstate.h"
#include "crawler/readpage.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <limits>

namespace qb::crawler {

namespace {

// How far beyond the page in hand the range is looked through for pages:
// a range of many files must not cost a long look at every page.
constexpr std::size_t kLookAhead = 64;

// Not the page in hand's slot, nor one of the pages ahead.
bool freeSlot(const Ctx& ctx, int slot)
{
    const std::vector<Ahead>& pages = ctx.own.ahead.pages;
    if (ctx.own.reads.link && ctx.own.reads.linkSlot == slot)
        return false;
    return std::none_of(pages.begin(), pages.end(), [slot](const Ahead& a) { return a.slot == slot; });
}

// The page's read ends: a read still out is cancelled, a report kept is removed.
void drop(Ctx& ctx, const Ahead& a)
{
    if (a.done)
        QFile::remove(a.done->filePath);
    else
        ctx.p.fetcher.cancelAsyncRead(PageRead::Link, a.slot);
}

// The walk will fetch this job when its turn comes, as far as can be told
// before the pages in front of it are read: a page of the table, not had
// yet, not a duplicate of one in front of it, inside the site when other
// sites are left alone. A later surprise (a redirect onto it) only costs
// the read: the job's own turn decides again.
bool willFetch(const Ctx& ctx, const PageJob& job, QSet<QString>& inFront)
{
    const Shared& s = ctx.s;
    if (job.link <= 0 || job.link >= s.table.count
        || static_cast<std::size_t>(job.link) >= s.table.links.size())
        return false;
    const LinkRecord& r = s.table.links[static_cast<std::size_t>(job.link)];
    if (!walksAsPage(r))
        return false;
    const QString key = visitKey(r.url);
    if (ctx.own.walk.visited.contains(key) || inFront.contains(key))
        return false;
    inFront.insert(key);
    return !s.has(flag::ignoreOtherSites) || r.url.startsWith(s.str.siteBase, Qt::CaseInsensitive);
}

} // namespace

void readAhead(Ctx& ctx)
{
    const Shared& s = ctx.s;
    const int atOnce = ctx.p.fetcher.linkReadsAtOnce();
    const std::deque<PageJob>& jobs = ctx.own.frontier.jobs;
    ReadAhead& ra = ctx.own.ahead;
    // One request at a time per host when a delay is asked; a ticked-pages
    // run decides by ticks that may change meanwhile.
    if (atOnce < 2 || jobs.size() < 2 || !s.has(flag::autoMode) || s.opt.delay > 0 || s.sw.treeChecks)
        return;
    QSet<QString> inFront;
    const std::size_t end = std::min(jobs.size(), kLookAhead + 1);
    for (std::size_t i = 1; i < end && static_cast<int>(ra.pages.size()) < atOnce - 1; ++i) {
        const PageJob& job = jobs[i];
        if (!willFetch(ctx, job, inFront))
            continue;
        if (std::any_of(ra.pages.begin(), ra.pages.end(), [&](const Ahead& a) { return a.link == job.link; }))
            continue;
        const QString url = requestUrlOf(s.table.links[static_cast<std::size_t>(job.link)].url);
        const qint64 now = ctx.collector.p.clock.nowMs();
        if (ctx.gate.ask(url, now).kind != GateVerdict::Kind::Go)
            continue; // its turn waits for the host as it would have
        int slot = 1;
        while (!freeSlot(ctx, slot))
            ++slot;
        if (!ctx.p.fetcher.asyncRead(url, PageRead::Link, slot))
            continue;
        ctx.gate.sent(url, now);
        ra.pages.push_back({ job.link, url, slot, std::nullopt });
    }
}

bool takeAhead(Ctx& ctx, int link, const QString& url)
{
    ReadAhead& ra = ctx.own.ahead;
    const auto it
        = std::find_if(ra.pages.begin(), ra.pages.end(), [&](const Ahead& a) { return a.link == link; });
    if (it == ra.pages.end())
        return false;
    if (it->url != url) {
        drop(ctx, *it);
        ra.pages.erase(it);
        return false;
    }
    ctx.own.reads.link = true;
    ctx.own.reads.linkSlot = it->slot;
    if (it->done) {
        ra.due = std::move(it->done);
        ctx.p.urlTimer.armAtOnce();
    }
    ra.pages.erase(it);
    return true;
}

bool keepAhead(Ctx& ctx, const FetchReport& r)
{
    ReadAhead& ra = ctx.own.ahead;
    const auto it = std::find_if(
        ra.pages.begin(), ra.pages.end(), [&](const Ahead& a) { return a.slot == r.slot && !a.done; });
    if (it == ra.pages.end()) {
        QFile::remove(r.filePath);
        return false;
    }
    it->done = r;
    return true;
}

bool handleDue(Ctx& ctx)
{
    ReadAhead& ra = ctx.own.ahead;
    if (!ra.due)
        return false;
    const FetchReport r = std::move(*ra.due);
    ra.due.reset();
    pageFetchComplete(ctx, r);
    return true;
}

void dropAheadBefore(Ctx& ctx, int link)
{
    std::vector<Ahead>& pages = ctx.own.ahead.pages;
    const auto passed = [link](const Ahead& a) { return a.link < link; };
    for (const Ahead& a : pages)
        if (passed(a))
            drop(ctx, a);
    pages.erase(std::remove_if(pages.begin(), pages.end(), passed), pages.end());
}

void dropAllAhead(Ctx& ctx)
{
    dropAheadBefore(ctx, std::numeric_limits<int>::max());
    ReadAhead& ra = ctx.own.ahead;
    if (ra.due)
        QFile::remove(ra.due->filePath);
    ra.due.reset();
}

bool readingAhead(const Ctx& ctx)
{
    return !ctx.own.ahead.pages.empty() || ctx.own.ahead.due.has_value();
}

QString requestUrlOf(const QString& url)
{
    // Another scheme is marked so that the read fails as a page that is not
    // there; a line break would forge a request.
    return stripLineBreaks(hasWebScheme(url) ? url : QStringLiteral("http://ERROR") + url);
}

} // namespace qb::crawler
