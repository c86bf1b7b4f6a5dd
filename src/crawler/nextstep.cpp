#include "crawler/nextstep.h"

#include "base/commandsets.h"
#include "base/linkkind.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "base/watchdogarm.h"
#include "collector/dispatch.h"
#include "crawler/crawlstate.h"
#include "crawler/handover.h"
#include "crawler/readahead.h"
#include "crawler/readfail.h"
#include "crawler/readgate.h"
#include "crawler/readpage.h"
#include "crawler/scanjob.h"
#include "views/filelist.h"
#include "views/treeinteractions.h"

#include <algorithm>

namespace qb::crawler {

namespace {

const QString kConnectingLink = QStringLiteral(u"リンク先に接続しています");

// Steps taken in one tick at most, so that the window still gets its turn.
constexpr int kStepsPerTick = 256;

// Armed for a tick that comes as soon as the loop is free (armAtOnce).
bool comesAtOnce(const Timer& t)
{
    return t.isEnabled() && t.interval() == 0;
}

bool inTable(const Shared& s, int link)
{
    return link >= 0 && link < s.table.count && static_cast<std::size_t>(link) < s.table.links.size();
}

const LinkRecord& linkAt(const Shared& s, int link)
{
    return s.table.links[static_cast<std::size_t>(link)];
}

int tickOf(const Shared& s, int link)
{
    return link >= 0 && static_cast<std::size_t>(link) < s.table.links.size() ? linkAt(s, link).ticked : 0;
}

// Panel 4 reads "□L": the walk follows ticked pages only.
bool tickedPagesOnly(const Shared& s)
{
    return !s.sw.automatic && s.sw.treeChecks;
}

// The start page was fetched as a page whatever its URL looks like; a link
// the URL does not sort is asked, and its answer decides.
bool isPage(const Shared& s, int link)
{
    return link == 0 || walksAsPage(linkAt(s, link));
}

// The walk's verdict on the link in hand before anything is fetched: a
// duplicate of a page it has had already, or a page outside the start folder.
bool skippedByWalk(const Ctx& ctx, const LinkRecord& r)
{
    const Shared& s = ctx.s;
    if (tickedPagesOnly(s) && r.ticked != 1)
        return true;
    // A retry asks for the same link again; it is not a duplicate of itself.
    if (!ctx.own.reads.retryPending && ctx.own.walk.visited.contains(visitKey(r.url)))
        return true;
    return s.has(flag::ignoreOtherSites) && !r.url.startsWith(s.str.siteBase, Qt::CaseInsensitive);
}

// The links found since the last range opened join the frontier, one job
// each in table order; none: the level is done.
void openRange(Ctx& ctx)
{
    Shared& s = ctx.s;
    Frontier& f = ctx.own.frontier;
    ctx.own.range.pageTicked = tickOf(s, f.at);
    const int first = f.at + 1;
    if (s.table.count - 1 < first) {
        finishCrawlStep(ctx);
        ctx.p.shell.setBusyPointer(false);
        return;
    }
    for (int link = first; link < s.table.count; ++link)
        f.jobs.push_back({ link, linkAt(s, link).url, f.level, 0, 0 });
    ctx.p.urlTimer.armAtOnce();
}

// A click that came while a step ran is taken now, as if it came now.
void takeWaitingClick(Ctx& ctx)
{
    std::deque<PageJob>& clicks = ctx.own.frontier.clicks;
    if (clicks.empty()) {
        ctx.p.shell.setBusyPointer(false);
        return;
    }
    const PageJob job = clicks.front();
    clicks.pop_front();
    views::treeNodeClick(ctx.views, job.node);
}

// The node that shows the link in hand in the automatic walk; kept when none does.
void markAutoNode(Ctx& ctx)
{
    Shared& s = ctx.s;
    const std::vector<int>& nodes = s.table.nodeLink;
    const int count = std::min(ctx.p.tree.nodeCount(), static_cast<int>(nodes.size()));
    const auto end = nodes.begin() + count;
    const auto it = std::find(nodes.begin(), end, ctx.own.frontier.cursor());
    if (it == end)
        return;
    ctx.own.range.autoNode = static_cast<int>(it - nodes.begin()) + 1;
    ctx.p.tree.setImage(ctx.own.range.autoNode, NodeIcon::OpenFetching);
}

void fetchPage(Ctx& ctx, const QString& link)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    p.status.setText(panel::Message, kConnectingLink);
    ctx.own.pageNotFound = true; // nothing read yet
    const QString url = requestUrlOf(link);
    s.str.pageUrl = url;
    const int cursor = ctx.own.frontier.cursor();
    if (s.has(flag::autoMode))
        ctx.own.walk.visited.insert(visitKey(linkAt(s, cursor).url));

    // Asked for ahead of its turn, or asked for now.
    const bool ahead = takeAhead(ctx, cursor, url);
    if (!ahead && !p.fetcher.asyncRead(url, PageRead::Link)) {
        // Nothing will report on a read that never began: it failed now.
        p.status.setText(panel::Message, msg::SiteNotFound);
        p.shell.setBusyPointer(false);
        linkPageFailed(ctx, Retries::UpToLimit);
        return;
    }
    ctx.own.reads.link = true;
    if (!ahead)
        ctx.own.reads.linkSlot = 0;
    p.status.setText(panel::Folder, panel::UrlPrefix + url);
    restartWatchdog(p.watchdog, ctx.timing);
    if (s.has(flag::autoMode))
        markAutoNode(ctx);
    else
        p.tree.setImage(ctx.own.frontier.clickedNode, NodeIcon::OpenFetching);
    readAhead(ctx);
}

// Decides about the job in hand: skip it, list a scanned page again, or fetch it.
void decide(Ctx& ctx)
{
    Shared& s = ctx.s;
    PageJob& job = ctx.own.frontier.jobs.front();
    const int link = job.link;
    // Pages read ahead that the walk has passed over are not waited for.
    dropAheadBefore(ctx, link);
    job.tick = ctx.own.range.pageTicked = tickOf(s, link);
    // A job outside the table names no link: nothing to do for it.
    if (!inTable(s, link)) {
        finishCrawlStep(ctx);
        return;
    }
    const LinkRecord& r = linkAt(s, link);
    if (s.has(flag::autoMode) && skippedByWalk(ctx, r)) {
        finishCrawlStep(ctx);
        return;
    }
    s.str.pageUrl = r.url;
    if (!isPage(s, link)) {
        finishCrawlStep(ctx);
        return;
    }
    if (tickedPagesOnly(s)) {
        if (r.ticked != 1) {
            finishCrawlStep(ctx);
            return;
        }
        if (r.firstChild != 0) {
            if (s.has(flag::autoMode))
                ctx.own.walk.visited.insert(visitKey(r.url));
            views::rebuildFileList(ctx.views, link);
            finishCrawlStep(ctx);
            return;
        }
    }
    if (pageMayGo(ctx, r.url))
        fetchPage(ctx, r.url);
}

// The list as the last batch took it: a step that leaves it so stores nothing.
bool listUnchanged(const Ctx& ctx)
{
    const Walk& w = ctx.own.walk;
    return w.rowsBatchedFirst == ctx.s.rows.firstId && w.rowsBatchedNext == ctx.s.rows.nextId();
}

void noteBatched(Ctx& ctx)
{
    Walk& w = ctx.own.walk;
    w.rowsBatchedFirst = ctx.s.rows.firstId;
    w.rowsBatchedNext = ctx.s.rows.nextId();
}

} // namespace

void crawlTick(Ctx& ctx)
{
    Shared& s = ctx.s;
    // A step that asks for the next one at once (a link passed over, a range
    // opened) is followed by it here, up to a burst: a tick of its own per
    // link would wait behind every other event of the window.
    for (int n = 0; n < kStepsPerTick; ++n) {
        disarm(ctx.p.urlTimer);
        if (handleDue(ctx)) {
            if (!comesAtOnce(ctx.p.urlTimer))
                return;
            continue;
        }
        if (startPageTick(ctx) || sheetsTick(ctx))
            return;
        ctx.own.range.linkCountAtTick = s.table.count;
        if (ctx.own.frontier.open())
            decide(ctx);
        else if (s.has(flag::autoMode))
            openRange(ctx);
        else
            takeWaitingClick(ctx); // a manual step is a click's, one at a time
        if (!comesAtOnce(ctx.p.urlTimer))
            return;
    }
}

void stepIfDue(Ctx& ctx)
{
    if (ctx.own.walk.handing)
        ctx.own.walk.stepWhenHanded = true; // once storing has the page's files
    else if (comesAtOnce(ctx.p.urlTimer))
        crawlTick(ctx);
}

void finishCrawlStep(Ctx& ctx)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    if (s.has(flag::autoMode)) {
        // The page's files join storing and the walk goes on at once, without
        // waiting for them (the event loop still runs in between).
        const bool newRows = !listUnchanged(ctx);
        if (newRows)
            noteBatched(ctx);
        handOverAndGoOn(ctx, newRows);
        p.shell.setBusyPointer(false);
        return;
    }
    p.shell.setBusyPointer(false);
    p.tree.setEnabled(true);
    enableStartCommands(p.commands);
    // The clicked page's step is over.
    Frontier& f = ctx.own.frontier;
    f.closeAt(f.cursor());

    if (ctx.own.pageNotFound) {
        siteNotFound(ctx, f.clickedNode);
        return;
    }
    p.status.setText(panel::Message, msg::LinksFound + QString::number(s.table.count - 1));
    postWaitingClick(ctx);
}

void postWaitingClick(Ctx& ctx)
{
    if (!ctx.own.frontier.clicks.empty() && !ctx.s.has(flag::autoMode))
        ctx.p.urlTimer.armAtOnce();
}

void pageClicked(Ctx& ctx, const PageJob& job, bool waits)
{
    Frontier& f = ctx.own.frontier;
    if (waits) {
        // Only a manual click does more than select: that part waits its turn.
        if (!ctx.s.sw.automatic && !ctx.s.sw.treeChecks)
            f.clicks.push_back(job);
        return;
    }
    f.clickedNode = job.node;
    f.closeAt(job.link);
}

void fetchClickedPage(Ctx& ctx)
{
    Frontier& f = ctx.own.frontier;
    const int link = f.cursor();
    const QString url = inTable(ctx.s, link) ? linkAt(ctx.s, link).url : QString();
    f.jobs.assign(1, PageJob { link, url, f.level, 0, f.clickedNode });
    ctx.p.tree.setEnabled(false);
    arm(ctx.p.urlTimer, ctx.timing.tickMs);
    ctx.p.shell.setBusyPointer(true);
}

bool cursorBusy(const Ctx& ctx)
{
    const Shared& s = ctx.s;
    // Enabled = a tick is coming: the crawl arms its next step at once (interval 0) too.
    const bool pageStep = ctx.own.reads.start || ctx.own.reads.link || readingAhead(ctx) || pageScanning(ctx)
        || ctx.own.sheets.busy || ctx.p.urlTimer.isEnabled();
    const bool walking = s.has(flag::autoMode)
        && (pageStep || ctx.own.walk.phase != Phase::Idle || collector::storingRunning(ctx.collector));
    return pageStep || walking;
}

} // namespace qb::crawler
