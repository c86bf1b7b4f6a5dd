#include "crawler/scheduler.h"

#include "base/commandsets.h"
#include "base/linkkind.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "base/watchdogarm.h"
#include "collector/dispatch.h"
#include "crawler/crawlstate.h"
#include "crawler/pagefail.h"
#include "crawler/pagefetch.h"
#include "crawler/pagegate.h"
#include "crawler/scanjob.h"
#include "crawler/walkstore.h"
#include "views/filelist.h"

#include <algorithm>

namespace qb::crawler {

namespace {

const QString kConnectingLink = QStringLiteral(u"リンク先に接続しています");
const QString kBadScheme = QStringLiteral("http://ERROR");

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

// The walk's verdict on curLink before anything is fetched: a duplicate of a
// page it has had already, or a page outside the start folder.
bool skippedByWalk(const Ctx& ctx, const LinkRecord& r)
{
    const Shared& s = ctx.s;
    if (tickedPagesOnly(s) && r.ticked != 1)
        return true;
    // A retry asks for the same link again; it is not a duplicate of itself.
    if (!s.has(flag::retryPending) && ctx.own.walk.visited.contains(visitKey(r.url)))
        return true;
    return s.has(flag::ignoreOtherSites) && !r.url.startsWith(s.str.siteBase, Qt::CaseInsensitive);
}

void openRange(Ctx& ctx)
{
    Shared& s = ctx.s;
    Cursor& c = s.cur;
    Range& range = ctx.own.range;
    range.pageTicked = tickOf(s, c.curLink);
    range.rangeFirst = c.curLink + 1;
    range.rangeLast = s.table.count - 1;
    if (range.rangeLast < range.rangeFirst) {
        // No link after curLink: the level is done (a manual tick has nothing to do).
        if (s.has(flag::autoMode))
            finishCrawlStep(ctx);
        ctx.p.shell.setBusyPointer(false);
        return;
    }
    c.curLink = range.rangeFirst;
    s.set(flag::rangeOpen);
    ctx.p.urlTimer.armAtOnce();
}

// The node that shows curLink in the automatic walk; kept when none does.
void markAutoNode(Ctx& ctx)
{
    Shared& s = ctx.s;
    const std::vector<int>& nodes = s.table.nodeLink;
    const int count = std::min(ctx.p.tree.nodeCount(), static_cast<int>(nodes.size()));
    const auto end = nodes.begin() + count;
    const auto it = std::find(nodes.begin(), end, s.cur.curLink);
    if (it == end)
        return;
    ctx.own.range.autoNode = static_cast<int>(it - nodes.begin()) + 1;
    ctx.p.tree.setImage(ctx.own.range.autoNode, NodeIcon::OpenFetching);
}

// A URL the fetcher can read: another scheme is marked so that the read
// fails as a page that is not there; a line break would forge a request.
QString requestable(const QString& url)
{
    return stripLineBreaks(hasWebScheme(url) ? url : kBadScheme + url);
}

void fetchPage(Ctx& ctx, const QString& link)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    p.status.setText(panel::Message, kConnectingLink);
    ctx.own.pageNotFound = true; // nothing read yet
    const QString url = requestable(link);
    s.str.pageUrl = url;
    if (s.has(flag::autoMode))
        ctx.own.walk.visited.insert(visitKey(linkAt(s, s.cur.curLink).url));

    if (!p.fetcher.asyncRead(url, PageRead::Link)) {
        // Nothing will report on a read that never began: it failed now.
        p.status.setText(panel::Message, msg::SiteNotFound);
        p.shell.setBusyPointer(false);
        linkPageFailed(ctx, Retries::UpToLimit);
        return;
    }
    s.set(flag::linkFetchBusy);
    p.status.setText(panel::Folder, panel::UrlPrefix + url);
    restartWatchdog(p.watchdog, ctx.timing);
    if (s.has(flag::autoMode))
        markAutoNode(ctx);
    else
        p.tree.setImage(s.cur.clickedNode, NodeIcon::OpenFetching);
}

// Decides about curLink: skip it, list a scanned page again, or fetch it.
void decide(Ctx& ctx)
{
    Shared& s = ctx.s;
    Cursor& c = s.cur;
    ctx.own.range.pageTicked = tickOf(s, c.curLink);
    s.clear(flag::skipLink);
    // A cursor outside the table names no link: nothing to do for it.
    if (!inTable(s, c.curLink)) {
        finishCrawlStep(ctx);
        return;
    }
    const LinkRecord& r = linkAt(s, c.curLink);
    if (s.has(flag::autoMode) && skippedByWalk(ctx, r))
        s.set(flag::skipLink);
    if (s.has(flag::skipLink)) {
        finishCrawlStep(ctx);
        return;
    }
    s.str.pageUrl = r.url;
    if (!isPage(s, c.curLink)) {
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
            views::rebuildFileList(ctx.views, c.curLink);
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
        if (startPageTick(ctx) || sheetsTick(ctx))
            return;
        ctx.own.range.linkCountAtTick = s.table.count;
        if (!s.has(flag::rangeOpen))
            openRange(ctx);
        else
            decide(ctx);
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

    if (ctx.own.pageNotFound) {
        siteNotFound(ctx, s.cur.clickedNode);
        return;
    }
    p.status.setText(panel::Message, msg::LinksFound + QString::number(s.table.count - 1));
}

void fetchClickedPage(Ctx& ctx)
{
    ctx.p.tree.setEnabled(false);
    arm(ctx.p.urlTimer, ctx.timing.tickMs);
    ctx.s.set(flag::rangeOpen);
    ctx.p.shell.setBusyPointer(true);
}

bool cursorBusy(const Ctx& ctx)
{
    const Shared& s = ctx.s;
    // Enabled = a tick is coming: the crawl arms its next step at once (interval 0) too.
    const bool pageStep = s.has(flag::rootFetchBusy | flag::linkFetchBusy) || pageScanning(ctx)
        || ctx.own.sheets.busy || ctx.p.urlTimer.isEnabled();
    const bool walking = s.has(flag::autoMode)
        && (pageStep || ctx.own.walk.phase != Phase::Idle || collector::storingRunning(ctx.collector));
    return pageStep || walking;
}

} // namespace qb::crawler
