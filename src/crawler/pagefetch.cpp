#include "crawler/pagefetch.h"

#include "base/commandsets.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "collector/progress.h"
#include "crawler/charset.h"
#include "crawler/crawlcontrol.h"
#include "crawler/crawlstate.h"
#include "crawler/pagefail.h"
#include "crawler/pagescan.h"
#include "crawler/populate.h"
#include "crawler/scheduler.h"

#include <QUrl>

#include <algorithm>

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
void forgetPageLinks(Shared& s, int first)
{
    const int cur = s.cur.curLink;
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
    return r.received > 0 && (r.expected == r.received || r.expected == 0);
}

// A scan that Stop (or the window's close) ended hands nothing back.
bool stopped(const Shared& s)
{
    return s.has(flag::stopRequested) || s.run.closeRequested;
}

// A crawl asked for during the scan starts now that the scan has ended.
bool startPending(Ctx& ctx)
{
    std::optional<QString>& pending = ctx.own.walk.pendingStart;
    if (!pending)
        return false;
    const QString url = *pending;
    pending.reset();
    startCrawl(ctx, url);
    return true;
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
        ctx.own.walk.visited.insert(r.finalUrl);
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

void rootPage(Ctx& ctx, const FetchReport& r)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;
    if (unresolved(r) || broken(r)) {
        p.commands.setEnabled(Command::FileAdd, true);
        s.clear(flag::rootFetchBusy);
        siteNotFound(ctx, kRootNode);
        ctx.hooks.pageEnded(r.url, msg::SiteNotFound);
        return;
    }

    p.commands.setEnabled(Command::FileAdd, true);
    const QString text = loadPageText(ctx, r.filePath);
    followStartRedirect(ctx, r);

    s.clear(flag::stopRequested | flag::retryPending);
    const ScanResult scan = scanPage(ctx, text, { pageOf(r), ctx.own.range.pageTicked });
    ctx.own.pageNotFound = notFound(scan);
    s.clear(flag::rootFetchBusy);
    if (startPending(ctx) || stopped(s))
        return;

    if (ctx.own.pageNotFound) {
        forgetPageLinks(s, 1);
        siteNotFound(ctx, kRootNode);
        ctx.hooks.pageEnded(r.url, msg::SiteNotFound);
        return;
    }

    p.tree.setImage(kRootNode, NodeIcon::OpenScanned);
    showPageChildren(ctx);
    s.clear(flag::rangeOpen);
    s.set(flag::resultsReady);
    s.cur.crawlLevel = 1;
    ctx.hooks.pageEnded(r.url, QString());

    if (s.has(flag::autoMode)) {
        p.shell.setBusyPointer(true);
        finishCrawlStep(ctx);
        return;
    }
    p.shell.setBusyPointer(false);
    p.commands.setEnabled(Command::FileAdd, true);
    enableStartCommands(p.commands);
    p.status.setText(panel::Message, msg::LinksFound + QString::number(s.table.count - 1));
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

    const QString text = loadPageText(ctx, r.filePath);
    followRedirect(ctx, r);
    s.clear(flag::linkFetchBusy | flag::retryPending | flag::stopRequested);
    p.tree.setImage(fetchNode(ctx), s.has(flag::autoMode) ? NodeIcon::Scanned : NodeIcon::OpenScanned);
    p.shell.setBusyPointer(true);
    const int first = s.table.count;
    const ScanResult scan = scanPage(ctx, text, { pageOf(r), ctx.own.range.pageTicked });
    ctx.own.pageNotFound = notFound(scan);
    if (startPending(ctx))
        return;
    // A manual step ends such a page "not found", with nothing under it.
    if (ctx.own.pageNotFound && scan.end == ScanEnd::Done && !s.has(flag::autoMode))
        forgetPageLinks(s, first);
    showPageChildren(ctx);

    if (stopped(s))
        return;
    ctx.hooks.pageEnded(r.url, QString());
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
    if (!ctx.s.has(flag::rootFetchBusy | flag::linkFetchBusy))
        return;
    if (expected > 0)
        ctx.p.shell.showProgress(std::min(received, expected), expected);
    else
        ctx.p.shell.showProgress(0, 0);
}

} // namespace

void pageFetchProgress(Ctx& ctx, const FetchReport& r)
{
    Shared& s = ctx.s;
    ctx.p.shell.setProgress(stageOf(r.step));
    // An error while the body comes: the read's completion follows and fails
    // the page; only the user stops the crawl.
    if (r.step == FetchStep::Error)
        ctx.p.status.setText(panel::Message, kTransferError);
    else if (r.step == FetchStep::EndDownload && s.has(flag::rootFetchBusy | flag::linkFetchBusy))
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
        linkPage(ctx, r);
        break;
    }
}

} // namespace qb::crawler
