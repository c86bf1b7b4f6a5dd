#include "crawler/crawlcontrol.h"

#include "base/commandsets.h"
#include "base/linkkind.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "crawler/crawlstate.h"
#include "crawler/readahead.h"
#include "crawler/readfail.h"
#include "crawler/readgate.h"
#include "crawler/robotsgate.h"
#include "crawler/scanjob.h"

namespace qb::crawler {

namespace {

const QString kConnecting = QStringLiteral(u"指定サイトに接続しています");
const QString kStopped = QStringLiteral(u"停止しました");

void stopTimer(Timer& t)
{
    t.setEnabled(false);
    t.setInterval(0);
}

// The reset for a new crawl: the frontier and counters, and the link table and
// its companions cut back to entry 0, which then holds the start URL.
void resetForCrawl(Ctx& ctx, const QString& url)
{
    Shared& s = ctx.s;
    Range& range = ctx.own.range;
    Walk& walk = ctx.own.walk;
    s.table.count = 1;
    // The level is the start page's to set; a new crawl keeps the last one's until then.
    Frontier& f = ctx.own.frontier;
    f.closeAt(0);
    f.clicks.clear();
    f.clickedNode = kRootNode;
    ctx.hooks.storing(ToStoring::NewCrawl);
    range.pageTicked = 0;
    s.openNode = kRootNode;
    walk.batchFrom = RowId::None;
    s.str.linkFilePath.clear();

    s.table.links.assign(1, LinkRecord {});
    s.table.nodeLink.assign(1, 0);
    growLinkTable(s.table); // the spare slot at index 1

    s.table.links[0].url = url;
    s.table.links[0].title = url;

    // The start page is the walk's first page.
    walk.visited.clear();
    walk.visited.insert(visitKey(url));
    ctx.own.sheets = SheetRead {};
    walk.rowsBatchedFirst = -1;
    walk.freshBatch = false;
    walk.handing = walk.stepWhenHanded = false;
    walk.phase = s.has(flag::autoMode) ? Phase::Stepping : Phase::Idle;
}

// A new crawl replaces the table that running work reports into: end a link
// fetch, the transfers and the watchdog of the old one, so that nothing of it
// lands in the new crawl; a cut transfer leaves only its hidden part file.
void endRunningWork(Ctx& ctx)
{
    if (ctx.own.reads.link)
        ctx.p.fetcher.cancelAsyncRead(PageRead::Link, ctx.own.reads.linkSlot);
    ctx.own.reads = PageReads {};
    dropAllAhead(ctx);
    dropScan(ctx);
    if (ctx.own.sheets.busy)
        ctx.p.fetcher.cancelAsyncRead(PageRead::Sheet);
    ctx.own.sheets.busy = false;
    ctx.hooks.storing(ToStoring::Abandon);
    ctx.p.watchdog.setEnabled(false);
}

} // namespace

void startCrawl(Ctx& ctx, const QString& typedUrl)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;

    // The URL ends up in a request line; a line break there would forge headers.
    const QString url = stripLineBreaks(typedUrl);
    if (url.isEmpty())
        return;

    endRunningWork(ctx);
    s.stateFlags &= flag::ignoreOtherSites;
    // No range stays open across a start, even one that stops for want of a folder.
    Frontier& f = ctx.own.frontier;
    f.closeAt(f.cursor());
    p.shell.setCaption(kCaption);
    if (s.sw.automatic)
        s.set(flag::autoMode);
    stopTimer(p.urlTimer);

    if (s.has(flag::autoMode) && s.str.storeFolder.isEmpty()) {
        ctx.hooks.storing(ToStoring::NoFolder);
        return;
    }

    p.shell.setBusyPointer(true);
    resetForCrawl(ctx, url);

    s.str.pageUrl = url;
    s.str.siteBase = siteFolderOf(url);
    s.str.selectedUrl = url;

    p.status.setText(panel::Message, kConnecting);
    p.status.setText(panel::Folder, panel::FolderPrefix + s.str.storeFolder);
    ctx.own.pageNotFound = true; // nothing read yet

    forgetRobots(ctx);
    const StartRead read = readStartPage(ctx);

    p.commands.setEnabled(Command::FileSave, false);
    p.commands.setEnabled(Command::FileAdd, false);

    clearRows(s.rows, p.list);
    for (LinkRecord& r : s.table.links)
        r.ticked = 0;
    p.list.setSorted(false);
    ctx.views.own.listSortToggle = 0;

    p.commands.setEnabled(Command::FileBegin, false);
    p.commands.setEnabled(Command::ViewNew, false);
    p.commands.setEnabled(Command::FileOpen, false);
    p.commands.setEnabled(Command::ViewAdd, false);

    p.status.setPanelVisible(panel::TreeChecks, true);
    p.status.setPanelVisible(panel::ListChecks, true);

    p.tree.clear();
    const int root = p.tree.addNode(0, s.table.links[0].url, NodeIcon::OpenFetching);
    p.tree.setExpanded(root, true);

    if (read != StartRead::Asked)
        startPageLost(ctx, read);
}

void stopCrawl(Ctx& ctx)
{
    Shared& s = ctx.s;
    Ports& p = ctx.p;

    p.watchdog.setEnabled(false);
    // A page on a worker is not waited for: what it finds is thrown away.
    dropScan(ctx);

    PageReads& reads = ctx.own.reads;
    if (reads.start) {
        p.fetcher.cancelAsyncRead(PageRead::Start);
        p.tree.setImage(kRootNode, NodeIcon::Failed);
        reads.start = false;
    }
    if (reads.link) {
        p.fetcher.cancelAsyncRead(PageRead::Link, reads.linkSlot);
        reads.link = reads.retryPending = false;
    }
    dropAllAhead(ctx);
    // A click that waited for the step Stop ends is not taken.
    ctx.own.frontier.clicks.clear();
    if (ctx.own.sheets.busy) {
        p.fetcher.cancelAsyncRead(PageRead::Sheet);
        ctx.own.sheets.busy = false;
    }

    ctx.hooks.storing(ToStoring::Stop);

    p.shell.setBusyPointer(false);
    p.shell.setProgress(Stage::None);

    p.urlTimer.setEnabled(false);
    forgetHostWaits(ctx);

    p.tree.setEnabled(true);
    p.commands.setEnabled(Command::FileBegin, true);
    p.commands.setEnabled(Command::FileAdd, true);

    s.set(flag::stopRequested);
    ctx.own.walk.phase = Phase::Idle;
    // Files still on their way to storing go no further: a Stop drops them.
    ctx.own.walk.handing = ctx.own.walk.stepWhenHanded = false;
    // A ticked-pages run ends here: later clicks and stores are manual again.
    autoModeFromSwitch(s);
    p.status.setText(panel::Message, kStopped);
    enableStartCommands(p.commands);
}

void enterPressed(Ctx& ctx, const QString& typedUrl)
{
    if (!ctx.own.reads.start)
        startCrawl(ctx, typedUrl);
}

} // namespace qb::crawler
