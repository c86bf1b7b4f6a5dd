#include "crawler/pagefetch.h"

#include "app/base/commandsets.h"
#include "app/base/vocab.h"
#include "crawler/charset.h"
#include "crawler/crawlcontrol.h"
#include "crawler/pagescan.h"
#include "crawler/populate.h"
#include "crawler/scheduler.h"

namespace qb::crawler {

namespace {

const QString kTransferError = QStringLiteral(u"エラーが発生しました。転送を中断します");
const QString kPreparing = QStringLiteral(u"接続しました。リンクを調べる準備をします");

constexpr int kMaxStatus = 16;

bool unresolved(const FetchReport& r)
{
    return !r.hasValue() || r.errorCode == kUnresolvedHost;
}

// An error code in place of a file decodes as an empty page.
QString pageFile(const FetchReport& r)
{
    return r.errorCode ? QString() : r.filePath;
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

void rootPage(Ctx& ctx, const FetchReport& r)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    if (unresolved(r)) {
        p.status.setText(panel::Message, msg::SiteNotFound);
        p.shell.setBusyPointer(false);
        p.commands.setEnabled(Command::FileAdd, true);
        enableStartCommands(ctx);
        s.clear(flag::rootFetchBusy);
        p.tree.setEnabled(true);
        p.tree.setImage(1, img::CloseP);
        return;
    }

    p.commands.setEnabled(Command::FileAdd, true);
    loadPageText(ctx, pageFile(r));

    s.clear(flag::stopRequested | flag::retryPending);
    scanPage(ctx);
    s.clear(flag::rootFetchBusy);
    if (stopped(s))
        return;

    if (s.table.count == 1 && looksNotFound(s.str.pageText)) {
        p.status.setText(panel::Message, msg::SiteNotFound);
        p.shell.setBusyPointer(false);
        enableStartCommands(ctx);
        p.tree.setEnabled(true);
        p.tree.setImage(1, img::CloseP);
        return;
    }

    p.tree.setImage(1, img::OpenG);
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

// The link page's read failed: the messages, and the commands back.
void linkFailed(Ctx& ctx)
{
    Ports& p = ctx.p;
    p.status.setText(panel::Message, msg::SiteNotFound);
    p.shell.setBusyPointer(false);
    p.commands.setEnabled(Command::FileAdd, true);
    enableStartCommands(ctx);
    ctx.s.clear(flag::linkFetchBusy);
    p.tree.setEnabled(true);
}

int pageNode(const AppState& s)
{
    return s.has(flag::autoMode) ? s.cur.autoNode : s.cur.clickedNode;
}

// Complete: both counts equal and not 0, or a page sent without a length
// (expected 0) that delivered something. Nothing delivered is incomplete.
bool complete(const FetchReport& r)
{
    return r.received > 0 && (r.expected == r.received || r.expected == 0);
}

void linkPage(Ctx& ctx, const FetchReport& r)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    Cursor& c = s.cur;
    disarm(p.watchdog);

    if (!complete(r)) {
        linkFailed(ctx);
        if (!s.has(flag::retryPending)) {
            arm(p.urlTimer, ctx.timing.tickMs);
            s.set(flag::retryPending);
            c.pageRetryCount = 1;
            return;
        }
        // At or past the limit: optRetry may have been lowered while the page was retried.
        if (c.pageRetryCount < s.opt.retry) {
            arm(p.urlTimer, ctx.timing.tickMs);
            ++c.pageRetryCount;
            return;
        }
        p.tree.setImage(pageNode(s), img::CloseP);
    } else if (unresolved(r)) {
        // One retry whatever optRetry says; the retry count stays as it is.
        linkFailed(ctx);
        if (!s.has(flag::retryPending)) {
            arm(p.urlTimer, ctx.timing.tickMs);
            s.set(flag::retryPending);
            return;
        }
        p.tree.setImage(pageNode(s), img::CloseP);
    } else {
        loadPageText(ctx, pageFile(r));
        s.clear(flag::linkFetchBusy | flag::retryPending | flag::stopRequested);
        p.tree.setImage(pageNode(s), s.has(flag::autoMode) ? img::CloseG : img::OpenG);
        p.shell.setBusyPointer(true);
        scanPage(ctx);
        showPageChildren(ctx);
    }

    if (stopped(s))
        return;
    finishCrawlStep(ctx);
    p.shell.setBusyPointer(false);
}

} // namespace

void pageFetchProgress(Ctx& ctx, const FetchReport& r)
{
    AppState& s = ctx.s;
    if (r.status >= 0 && r.status <= kMaxStatus)
        ctx.p.shell.setProgress(r.status);
    if (r.status == bind::Error) {
        ctx.p.status.setText(panel::Message, kTransferError);
        stopCrawl(ctx);
    } else if (r.status == bind::EndDownload && s.has(flag::rootFetchBusy | flag::linkFetchBusy)) {
        ctx.p.status.setText(panel::Message, kPreparing);
    }
}

void pageFetchComplete(Ctx& ctx, const FetchReport& r)
{
    ctx.p.shell.setProgress(0);
    if (r.name == kRootRead)
        rootPage(ctx, r);
    else if (r.name == kLinkRead)
        linkPage(ctx, r);
}

} // namespace qb::crawler
