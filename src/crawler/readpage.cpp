#include "crawler/readpage.h"

#include "base/commandsets.h"
#include "base/gate.h"
#include "base/linkkind.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "collector/progress.h"
#include "crawler/crawlcontrol.h"
#include "crawler/crawlstate.h"
#include "crawler/listfindings.h"
#include "crawler/nextstep.h"
#include "crawler/readahead.h"
#include "crawler/readfail.h"
#include "crawler/robotsgate.h"
#include "crawler/scanjob.h"
#include "crawler/scanpage.h"
#include "crawler/scansheets.h"
#include "views/filelist.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace qb::crawler {

namespace {

const QString kTransferError = QStringLiteral(u"エラーが発生しました。転送を中断します");
const QString kPreparing = QStringLiteral(u"接続しました。リンクを調べる準備をします");

// The page gave none of the links that make a site (href=, src=, a refresh),
// and the text its splitting left uncut says "not found".
bool notFound(const ScanResult& scan)
{
    return scan.counted == 0 && looksNotFound(scan.rest());
}

// What a page that is not found named besides links (a background, say) is
// no part of the site: the table ends again where it ended before the scan.
void forgetPageLinks(Shared& s, int cur, int first)
{
    if (first < 1 || first > s.table.count || cur < 0
        || static_cast<std::size_t>(cur) >= s.table.links.size())
        return;
    s.table.count = first;
    s.table.links[static_cast<std::size_t>(cur)].firstChild = 0;
    s.table.links[static_cast<std::size_t>(cur)].lastChild = 0;
    growLinkTable(s.table);
}

// A read's error ends the stage it was in: the bar empties.
Stage stageOf(FetchStep step)
{
    switch (step) {
    case FetchStep::Error:
        return Stage::None;
    case FetchStep::FindingResource:
        return Stage::FindingResource;
    case FetchStep::Connecting:
        return Stage::Connecting;
    case FetchStep::Redirecting:
        return Stage::Redirecting;
    case FetchStep::BeginDownload:
        return Stage::BeginDownload;
    case FetchStep::Downloading:
        return Stage::Downloading;
    case FetchStep::EndDownload:
        return Stage::EndDownload;
    }
    return Stage::None;
}

bool unresolved(const FetchReport& r)
{
    return !r.hasValue() || r.errorCode == kUnresolvedHost;
}

// A read that broke off (cut short, reset, timed out): a failed page, not a stop.
bool broken(const FetchReport& r)
{
    return r.errorCode.has_value() && *r.errorCode != kUnresolvedHost;
}

// Complete: both counts equal and not 0, or a page sent without a length
// (expected 0) that delivered something. Nothing delivered is incomplete.
bool complete(const FetchReport& r)
{
    return r.cut || (r.received > 0 && (r.expected == r.received || r.expected == 0));
}

// Stop ended the run (or a window's close) while the page's sheets were read.
bool stopped(const Shared& s)
{
    return s.has(flag::stopRequested);
}

// The page a read brought: relative links mean the place it was served from.
QString pageOf(const FetchReport& r)
{
    return r.finalUrl.isEmpty() ? r.url : r.finalUrl;
}

// A page that came from elsewhere is the Referer of what is stored after it,
// and an automatic crawl has had it.
void followRedirect(Ctx& ctx, const FetchReport& r)
{
    if (r.finalUrl.isEmpty())
        return;
    ctx.s.str.pageUrl = r.finalUrl;
    if (ctx.s.has(flag::autoMode))
        ctx.own.walk.visited.insert(visitKey(r.finalUrl));
}

// On the start page's own host the site is the folder it was served from.
// Another host does not become the site: the crawl keeps to what was typed.
void followStartRedirect(Ctx& ctx, const FetchReport& r)
{
    followRedirect(ctx, r);
    if (!r.finalUrl.isEmpty()
        && QUrl(r.url).host().compare(QUrl(r.finalUrl).host(), Qt::CaseInsensitive) == 0)
        ctx.s.str.siteBase = siteFolderOf(r.finalUrl);
}

// A style sheet is read this far at most.
constexpr qint64 kMaxSheetBytes = 4 * 1024 * 1024;

// Asks for the page's next sheet; false when none is left.
// Asks for the page's next sheet once its host may be asked and its
// robots.txt allows it (the crawl timer, or robots.txt's arrival, brings the
// step back to sheetsTick meanwhile); false when none is left.
bool readNextSheet(Ctx& ctx)
{
    SheetRead& sr = ctx.own.sheets;
    sr.waitsForHost = false;
    while (!sr.waiting.isEmpty()) {
        const qint64 now = ctx.collector.p.clock.nowMs();
        const GateVerdict v = ctx.gate.ask(sr.waiting.front(), now);
        switch (v.kind) {
        case GateVerdict::Kind::Refused:
            sr.waiting.removeFirst();
            continue;
        case GateVerdict::Kind::Robots:
            sr.waitsForHost = true;
            ctx.own.robots.walkWaits = true;
            return true;
        case GateVerdict::Kind::Wait:
            sr.waitsForHost = true;
            arm(ctx.p.urlTimer,
                static_cast<int>(std::min<qint64>(v.untilMs - now, std::numeric_limits<int>::max())));
            return true;
        case GateVerdict::Kind::Go:
            break;
        }
        ctx.gate.sent(sr.waiting.front(), now);
        if (ctx.p.fetcher.asyncRead(sr.waiting.takeFirst(), PageRead::Sheet))
            return true;
    }
    sr.busy = false;
    return false;
}

// Reads the sheets the page links that this crawl has not read yet. true:
// one is asked for, and the page's step goes on once the last has come.
bool readSheets(Ctx& ctx, const QStringList& sheets, const FetchReport& r, bool startPage)
{
    SheetRead& sr = ctx.own.sheets;
    sr.waiting.clear();
    for (const QString& url : sheets) {
        if (sr.had.contains(url))
            continue;
        sr.had.insert(url);
        sr.waiting << url;
    }
    if (sr.waiting.isEmpty())
        return false;
    sr.busy = true;
    sr.startPage = startPage;
    sr.pageUrl = r.url;
    sr.ticked = ctx.own.range.pageTicked;
    return readNextSheet(ctx);
}

void rootScanned(Ctx& ctx, const QString& url);
void linkScanned(Ctx& ctx, const QString& url);

// The page goes on once its last sheet is read.
void sheetsDone(Ctx& ctx)
{
    SheetRead& sr = ctx.own.sheets;
    if (sr.startPage)
        rootScanned(ctx, sr.pageUrl);
    else
        linkScanned(ctx, sr.pageUrl);
}

// A sheet that cannot be had gives nothing; the page goes on either way.
void sheetRead(Ctx& ctx, const FetchReport& r)
{
    SheetRead& sr = ctx.own.sheets;
    if (!r.filePath.isEmpty()) {
        QFile f(r.filePath);
        if (sr.busy && r.status < 400 && f.open(QIODevice::ReadOnly)) {
            const QString css = QString::fromUtf8(f.read(kMaxSheetBytes));
            f.close();
            addSheetLinks(ctx, css, r.finalUrl.isEmpty() ? r.url : r.finalUrl, sr.ticked);
        }
        f.remove();
    }
    if (stopped(ctx.s))
        sr.busy = false; // the window is closing: its step ends here
    if (!sr.busy || readNextSheet(ctx))
        return;
    sheetsDone(ctx);
}

// The start page's findings, on the window's thread.
void rootFound(Ctx& ctx, const FetchReport& r, const Findings& found, const ScannedPage& page)
{
    const ScanResult scan = applyFindings(ctx, found, page);
    ctx.own.pageNotFound = notFound(scan);
    ctx.own.reads.start = false;
    if (!ctx.own.pageNotFound && readSheets(ctx, found.sheets, r, true))
        return;
    rootScanned(ctx, r.url);
}

void rootPage(Ctx& ctx, const FetchReport& r)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    if (unresolved(r) || broken(r)) {
        p.commands.setEnabled(Command::FileAdd, true);
        ctx.own.reads.start = false;
        siteNotFound(ctx, kRootNode);
        ctx.hooks.pageEnded({ r.url, FailReason::of(FailKind::SiteNotFound) });
        return;
    }

    p.commands.setEnabled(Command::FileAdd, true);
    followStartRedirect(ctx, r);
    s.clear(flag::stopRequested);
    ctx.own.reads.retryPending = false;
    // The read stays busy until the findings are in: Stop then ends it as a read.
    scanPageFile(ctx, r.filePath, { pageOf(r), ctx.own.range.pageTicked, true },
        [r](Ctx& c, const Findings& found, const ScannedPage& page) { rootFound(c, r, found, page); });
}

// The start page and its sheets are read: its children show, and the crawl goes on.
void rootScanned(Ctx& ctx, const QString& url)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    if (ctx.own.pageNotFound) {
        forgetPageLinks(s, 0, 1);
        siteNotFound(ctx, kRootNode);
        ctx.hooks.pageEnded({ url, FailReason::of(FailKind::SiteNotFound) });
        return;
    }

    p.tree.setImage(kRootNode, NodeIcon::OpenScanned);
    showPageChildren(ctx);
    ctx.own.frontier.closeAt(0);
    ctx.own.frontier.level = 1;
    s.set(flag::resultsReady);
    ctx.hooks.pageEnded({ url, {} });

    if (s.has(flag::autoMode)) {
        p.shell.setBusyPointer(true);
        finishCrawlStep(ctx);
        return;
    }
    p.shell.setBusyPointer(false);
    p.commands.setEnabled(Command::FileAdd, true);
    enableStartCommands(p.commands);
    p.status.setText(panel::Message, msg::LinksFound + QString::number(s.table.count - 1));
    postWaitingClick(ctx);
}

// The link the read was for, when the table still holds it.
LinkRecord* fetchedLink(Shared& s, int link)
{
    return link > 0 && link < s.table.count && static_cast<std::size_t>(link) < s.table.links.size()
        ? &s.table.links[static_cast<std::size_t>(link)]
        : nullptr;
}

// A candidate's answer sorts it: a page goes on to the scan (true); a file
// of the chosen type becomes a row, anything else (a server's error page
// too) is dropped, and the step ends here (false).
bool sortedAsPage(Ctx& ctx, const FetchReport& r, LinkRecord& link)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    const QString type = bareContentType(r.contentType);
    const bool answered = r.status < 400;
    if (answered && isPageContentType(type) && !r.cut) {
        link.kind = LinkKind::Page;
        return true;
    }
    QFile::remove(r.filePath);
    ctx.own.reads.link = ctx.own.reads.retryPending = false;
    s.clear(flag::stopRequested);
    link.contentType = type;
    link.kind = answered && contentTypeIsType(type, s.fileType) ? LinkKind::File : LinkKind::Dropped;
    ctx.own.pageNotFound = !answered;
    const NodeIcon had = s.has(flag::autoMode) ? NodeIcon::Scanned : NodeIcon::OpenScanned;
    p.tree.setImage(fetchNode(ctx), answered ? had : NodeIcon::Failed);
    if (link.kind == LinkKind::File) {
        views::listFile(ctx.views, link);
        if (!s.sw.automatic && !s.sw.treeChecks)
            p.commands.setEnabled(Command::FileBegin, true);
    }
    finishCrawlStep(ctx);
    p.shell.setBusyPointer(false);
    if (s.has(flag::autoMode))
        stepIfDue(ctx);
    return false;
}

// A link page's findings, on the window's thread.
void linkFound(Ctx& ctx, const FetchReport& r, const Findings& found, const ScannedPage& page)
{
    Shared& s = ctx.s;
    const int first = s.table.count;
    const ScanResult scan = applyFindings(ctx, found, page);
    ctx.own.pageNotFound = notFound(scan);
    // A manual step ends such a page "not found", with nothing under it.
    if (ctx.own.pageNotFound && scan.end == ScanEnd::Done && !s.has(flag::autoMode))
        forgetPageLinks(s, ctx.own.frontier.cursor(), first);
    if (!ctx.own.pageNotFound && readSheets(ctx, found.sheets, r, false))
        return;
    linkScanned(ctx, r.url);
}

void linkPage(Ctx& ctx, const FetchReport& r)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    disarm(p.watchdog);

    if (!complete(r) || broken(r) || unresolved(r)) {
        p.status.setText(panel::Message, msg::SiteNotFound);
        p.shell.setBusyPointer(false);
        // A host that does not resolve gets one retry; anything else up to optRetry.
        const bool once = complete(r) && unresolved(r);
        linkPageFailed(ctx, once ? Retries::One : Retries::UpToLimit);
        return;
    }
    LinkRecord* link = fetchedLink(s, ctx.own.frontier.cursor());
    if (link && link->kind == LinkKind::PageCandidate && !sortedAsPage(ctx, r, *link))
        return;

    followRedirect(ctx, r);
    ctx.own.reads.link = ctx.own.reads.retryPending = false;
    s.clear(flag::stopRequested);
    p.tree.setImage(fetchNode(ctx), s.has(flag::autoMode) ? NodeIcon::Scanned : NodeIcon::OpenScanned);
    p.shell.setBusyPointer(true);
    scanPageFile(ctx, r.filePath, { pageOf(r), ctx.own.range.pageTicked },
        [r](Ctx& c, const Findings& found, const ScannedPage& page) { linkFound(c, r, found, page); });
}

// A link page and its sheets are read: its children show, and the walk goes on.
void linkScanned(Ctx& ctx, const QString& url)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    showPageChildren(ctx);

    if (stopped(s))
        return;
    ctx.hooks.pageEnded({ url, {} });
    finishCrawlStep(ctx);
    p.shell.setBusyPointer(false);
    // Pages come one after another: a turn of the window between two of
    // them (a frame painted, say) would add its time to every page.
    if (s.has(flag::autoMode))
        stepIfDue(ctx);
}

// The bar shows a page fetch's bytes when the server sent a length, else a
// busy bar; a running batch keeps the bar.
void showFetchProgress(Ctx& ctx, qint64 received, qint64 expected)
{
    if (collector::batchProgress(ctx.collector).running)
        return;
    if (!ctx.own.reads.start && !ctx.own.reads.link)
        return;
    if (expected > 0)
        ctx.p.shell.showProgress(std::min(received, expected), expected);
    else
        ctx.p.shell.showProgress(0, 0);
}

} // namespace

bool sheetsTick(Ctx& ctx)
{
    SheetRead& sr = ctx.own.sheets;
    if (!sr.busy || !sr.waitsForHost)
        return false;
    disarm(ctx.p.urlTimer);
    if (!readNextSheet(ctx))
        sheetsDone(ctx);
    return true;
}

void pageFetchProgress(Ctx& ctx, const FetchReport& r)
{
    // A style sheet is part of its page's step, which shows its own progress;
    // a page read ahead shows its own at its turn.
    if (r.read == PageRead::Sheet || (r.read == PageRead::Link && r.slot != ctx.own.reads.linkSlot))
        return;
    ctx.p.shell.setProgress(stageOf(r.step));
    // An error while the body comes: the read's completion follows and fails
    // the page; only the user stops the crawl.
    if (r.step == FetchStep::Error)
        ctx.p.status.setText(panel::Message, kTransferError);
    else if (r.step == FetchStep::EndDownload && (ctx.own.reads.start || ctx.own.reads.link))
        ctx.p.status.setText(panel::Message, kPreparing);
    showFetchProgress(ctx, r.received, r.expected);
}

void pageFetchComplete(Ctx& ctx, const FetchReport& r)
{
    ctx.p.shell.setProgress(Stage::None);
    switch (r.read) {
    case PageRead::Start:
        rootPage(ctx, r);
        break;
    case PageRead::Link:
        if (r.slot != ctx.own.reads.linkSlot)
            keepAhead(ctx, r); // a page ahead of the one in hand
        else
            linkPage(ctx, r);
        break;
    case PageRead::Sheet:
        sheetRead(ctx, r);
        break;
    }
}

} // namespace qb::crawler
