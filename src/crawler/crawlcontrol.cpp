#include "crawler/crawlcontrol.h"

#include "app/base/commandsets.h"
#include "app/base/urlkind.h"
#include "app/base/vocab.h"
#include "collector/storefolder.h"
#include "collector/transfer.h"
#include "crawler/pagefail.h"

namespace qb::crawler {

namespace {

const QString kConnecting = QStringLiteral(u"指定サイトに接続しています");
const QString kStopped = QStringLiteral(u"停止しました");

constexpr int kReadToFile = 1;
constexpr int kAskServer = 512;

void stopTimers(Ports& p)
{
    for (Timer* t : { &p.urlTimer, &p.fileTimer }) {
        t->setEnabled(false);
        t->setInterval(0);
    }
}

// The reset for a new crawl: the cursor and counters, and the link table and
// its companions cut back to entry 0, which then holds the start URL.
void resetForCrawl(AppState& s, const QString& url)
{
    s.table.count = 1;
    s.cur.curLink = 0;
    s.cur.rangeFirst = 0;
    s.cur.rangeLast = 0;
    s.dl.storedTotal = 0;
    s.dl.failedCount = 0;
    s.dl.failReasons.clear();
    s.cur.pageTicked = 0;
    s.cur.clickedNode = 1;
    s.cur.openNode = 1;
    s.dl.batchStartRow = 1;
    s.str.linkFilePath.clear();

    s.table.links.assign(1, LinkRecord {});
    s.table.nodeLink.assign(1, 0);
    s.dl.tickedFiles.assign(1, QString());
    s.dl.fileQueueRow.assign(1, 0);
    growLinkTable(s.table); // the spare slot at index 1

    s.table.links[0].url = url;
    s.table.links[0].title = url;

    // The start page is the walk's first page.
    s.walk.visited.clear();
    s.walk.visited.insert(url);
    s.walk.rowsBatched = -1;
    s.walk.lastRowBatched.clear();
}

// A new crawl replaces the table that running work reports into: end a link
// fetch, the transfers and the watchdog of the old one, so that nothing of it
// lands in the new crawl or leaves a partial file behind.
void endRunningWork(Ctx& ctx)
{
    AppState& s = ctx.s;
    if (s.has(flag::linkFetchBusy))
        ctx.p.fetcher.cancelAsyncRead(kLinkRead);
    collector::abandonAllTransfers(ctx);
    for (SocketSlot& slot : s.dl.sock)
        slot.retry = 0;
    ctx.p.watchdog.setEnabled(false);
}

} // namespace

void startCrawl(Ctx& ctx, const QString& typedUrl)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;

    // The URL ends up in a request line; a line break there would forge headers.
    const QString url = stripLineBreaks(typedUrl);
    if (url.isEmpty())
        return;

    // A page being scanned still writes into the table: end that scan as Stop
    // does, and start once it has returned (the page completion does that).
    if (s.run.scanning) {
        stopCrawl(ctx);
        s.walk.pendingStart = url;
        return;
    }
    s.walk.pendingStart.reset();

    endRunningWork(ctx);
    s.stateFlags &= flag::ignoreOtherSites;
    p.shell.setCaption(kCaption);
    if (s.sw.automatic)
        s.set(flag::autoMode);
    stopTimers(p);

    if (s.has(flag::autoMode) && s.str.storeFolder.isEmpty()) {
        collector::warnNoStoreFolder(ctx);
        return;
    }

    p.shell.setBusyPointer(true);
    resetForCrawl(s, url);

    s.str.pageUrl = url;
    s.str.siteBase = siteFolderOf(url);
    s.str.selectedUrl = url;

    p.status.setText(panel::Message, kConnecting);
    p.status.setText(panel::Folder, panel::FolderPrefix + s.str.storeFolder);
    s.str.pageText.clear();

    const bool requested = p.fetcher.asyncRead(s.str.pageUrl, kReadToFile, kRootRead, kAskServer);
    if (requested)
        s.set(flag::rootFetchBusy);

    p.commands.setEnabled(Command::FileSave, false);
    p.commands.setEnabled(Command::FileAdd, false);

    p.list.clear();
    for (LinkRecord& r : s.table.links)
        r.ticked = 0;
    p.list.setSorted(false);
    s.views.listSortToggle = 0;

    p.commands.setEnabled(Command::FileBegin, false);
    p.commands.setEnabled(Command::ViewNew, false);
    p.commands.setEnabled(Command::FileOpen, false);
    p.commands.setEnabled(Command::ViewAdd, false);

    p.status.setPanelVisible(panel::TreeChecks, true);
    p.status.setPanelVisible(panel::ListChecks, true);

    p.tree.clear();
    const int root = p.tree.addNode(0, s.table.links[0].url, img::OpenR);
    p.tree.setExpanded(root, true);

    if (!requested) {
        // A URL the fetcher cannot even request ends like an unreachable
        // start page, so the views match the reset table and nothing hangs.
        p.commands.setEnabled(Command::FileAdd, true);
        siteNotFound(ctx, root);
    }
}

void stopCrawl(Ctx& ctx)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;

    p.watchdog.setEnabled(false);

    if (s.has(flag::rootFetchBusy)) {
        p.fetcher.cancelAsyncRead(kRootRead);
        p.tree.setImage(kRootNode, img::CloseP);
        s.clear(flag::rootFetchBusy);
    }
    if (s.has(flag::linkFetchBusy)) {
        p.fetcher.cancelAsyncRead(kLinkRead);
        s.clear(flag::linkFetchBusy | flag::retryPending);
    }

    // A file in transfer and one waiting out a retry pause alike end not stored.
    for (int k = 0; k < kSocketCount; ++k) {
        const std::uint16_t bit = flag::socketBusy(k);
        SocketSlot& slot = s.dl.sock[static_cast<std::size_t>(k)];
        if (!s.has(bit) && slot.retry == 0)
            continue;
        if (s.has(bit))
            collector::abandonAttempt(ctx, k);
        slot.retry = 0;
        p.list.setRowIcon(slot.row, img::ListP);
        s.clear(bit);
    }

    p.shell.setBusyPointer(false);
    p.shell.setProgress(0);

    p.urlTimer.setEnabled(false);
    p.fileTimer.setEnabled(false);

    p.tree.setEnabled(true);
    p.commands.setEnabled(Command::FileBegin, true);
    p.commands.setEnabled(Command::FileAdd, true);

    s.set(flag::stopRequested);
    // A ticked-pages run ends here: later clicks and stores are manual again.
    autoModeFromSwitch(s);
    p.status.setText(panel::Message, kStopped);
    enableStartCommands(ctx);
}

void enterPressed(Ctx& ctx, const QString& typedUrl)
{
    if (!ctx.s.has(flag::rootFetchBusy))
        startCrawl(ctx, typedUrl);
}

} // namespace qb::crawler
