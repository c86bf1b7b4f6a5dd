#include "crawler/pagefetch.h"

#include "app/base/commandsets.h"
#include "app/base/progress.h"
#include "app/base/urlkind.h"
#include "app/base/vocab.h"
#include "crawler/charset.h"
#include "crawler/crawlcontrol.h"
#include "crawler/pagefail.h"
#include "crawler/pagescan.h"
#include "crawler/populate.h"
#include "crawler/scheduler.h"

#include <QUrl>

namespace qb::crawler {

namespace {

const QString kTransferError = QStringLiteral(u"エラーが発生しました。転送を中断します");
const QString kPreparing = QStringLiteral(u"接続しました。リンクを調べる準備をします");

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

bool looksNotFound(const QString& text)
{
    return text.isEmpty() || text.contains(QLatin1String("not found"), Qt::CaseInsensitive);
}

// A scan that Stop (or the window's close) ended hands nothing back.
bool stopped(const AppState& s)
{
    return s.has(flag::stopRequested) || s.run.closeRequested;
}

// A crawl asked for during the scan starts now that the scan has ended.
bool startPending(Ctx& ctx)
{
    if (!ctx.s.walk.pendingStart)
        return false;
    const QString url = *ctx.s.walk.pendingStart;
    ctx.s.walk.pendingStart.reset();
    startCrawl(ctx, url);
    return true;
}

// The start page came from elsewhere: its links mean that place, and on the
// same host the site is the folder it was served from. Another host does not
// become the site: the crawl keeps to what the user typed.
void followRedirect(AppState& s, const FetchReport& r)
{
    if (r.finalUrl.isEmpty())
        return;
    const QUrl typed(s.str.pageUrl);
    const QUrl final(r.finalUrl);
    s.str.pageUrl = r.finalUrl;
    if (s.has(flag::autoMode))
        s.walk.visited.insert(r.finalUrl);
    if (typed.host().compare(final.host(), Qt::CaseInsensitive) == 0)
        s.str.siteBase = siteFolderOf(r.finalUrl);
}

void rootPage(Ctx& ctx, const FetchReport& r)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    if (unresolved(r) || broken(r)) {
        p.commands.setEnabled(Command::FileAdd, true);
        s.clear(flag::rootFetchBusy);
        siteNotFound(ctx, kRootNode);
        return;
    }

    p.commands.setEnabled(Command::FileAdd, true);
    loadPageText(ctx, r.filePath);
    followRedirect(s, r);

    s.clear(flag::stopRequested | flag::retryPending);
    scanPage(ctx);
    s.clear(flag::rootFetchBusy);
    if (startPending(ctx) || stopped(s))
        return;

    if (s.table.count == 1 && looksNotFound(s.str.pageText)) {
        siteNotFound(ctx, kRootNode);
        return;
    }

    p.tree.setImage(kRootNode, img::OpenG);
    showPageChildren(ctx);
    s.clear(flag::rangeOpen);
    s.set(flag::resultsReady);
    s.cur.crawlLevel = 1;

    if (s.has(flag::autoMode)) {
        p.shell.setBusyPointer(true);
        finishCrawlStep(ctx);
        return;
    }
    p.shell.setBusyPointer(false);
    p.commands.setEnabled(Command::FileAdd, true);
    enableStartCommands(ctx);
    p.status.setText(panel::Message, msg::LinksFound + QString::number(s.table.count - 1));
}

void linkPage(Ctx& ctx, const FetchReport& r)
{
    AppState& s = ctx.s;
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

    loadPageText(ctx, r.filePath);
    if (!r.finalUrl.isEmpty()) {
        s.str.pageUrl = r.finalUrl;
        if (s.has(flag::autoMode))
            s.walk.visited.insert(r.finalUrl);
    }
    s.clear(flag::linkFetchBusy | flag::retryPending | flag::stopRequested);
    p.tree.setImage(fetchNode(s), s.has(flag::autoMode) ? img::CloseG : img::OpenG);
    p.shell.setBusyPointer(true);
    scanPage(ctx);
    if (startPending(ctx))
        return;
    showPageChildren(ctx);

    if (stopped(s))
        return;
    finishCrawlStep(ctx);
    p.shell.setBusyPointer(false);
}

} // namespace

void pageFetchProgress(Ctx& ctx, const FetchReport& r)
{
    AppState& s = ctx.s;
    if (r.status >= progress::Idle && r.status <= progress::Max)
        ctx.p.shell.setProgress(r.status);
    // An error while the body comes: the read's completion follows and fails
    // the page; only the user stops the crawl.
    if (r.status == bind::Error)
        ctx.p.status.setText(panel::Message, kTransferError);
    else if (r.status == bind::EndDownload && s.has(flag::rootFetchBusy | flag::linkFetchBusy))
        ctx.p.status.setText(panel::Message, kPreparing);
}

void pageFetchComplete(Ctx& ctx, const FetchReport& r)
{
    ctx.p.shell.setProgress(progress::Idle);
    if (r.name == kRootRead)
        rootPage(ctx, r);
    else if (r.name == kLinkRead)
        linkPage(ctx, r);
}

} // namespace qb::crawler
