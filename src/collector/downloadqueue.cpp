#include "collector/downloadqueue.h"

#include "base/vocab.h"
#include "collector/batchtexts.h"
#include "collector/localname.h"
#include "collector/rowicon.h"
#include "collector/storefolder.h"

#include <QFileInfo>

#include <algorithm>

namespace qb::collector {

namespace {

const QString kBatchStarts = QStringLiteral(u"個のファイルを取得します");
const QString kNothingToStore = QStringLiteral(u"格納するファイルがありません");
const QString kRunDone = QStringLiteral(u"個を取得して処理を完了しました");
const QString kWarnTitle = QStringLiteral(u"注意！");
const QString kWarnText = QStringLiteral(u"ファイルの取得を完了しましたが、\r\n未取得ファイルがあります。");

// The automatic crawl is not continued past this many links.
constexpr int kCrawlLinkLimit = 32000;

void setQueue(Downloads& d, std::vector<QString> urls, std::vector<int> rows)
{
    d.fileQueue = std::move(urls);
    d.fileQueueRow = std::move(rows);
    d.queueCount = static_cast<int>(d.fileQueue.size());
}

// The first row of the next automatic batch: the row after the previous
// batch's last one, or row 1 when the list has been rebuilt since (a type
// change), where files already on disk are then passed over without a request.
int firstAutomaticRow(const Ctx& ctx)
{
    const Downloads& d = ctx.s.dl;
    const int first = std::max(d.batchStartRow, 1);
    if (first == 1)
        return 1;
    const int rows = ctx.p.list.rowCount();
    if (rows < first - 1 || ctx.p.list.rowUrl(first - 1) != d.batchLastUrl)
        return 1;
    return first;
}

// A store pressed again while transfers run: a socket that carries an entry of
// the new batch goes on with it for this batch; any other runs out uncounted.
void adoptRunningTransfers(AppState& s)
{
    Downloads& d = s.dl;
    QHash<QString, int> rowOf;
    for (int i = d.queueCount - 1; i >= 0; --i)
        rowOf[d.fileQueue[static_cast<std::size_t>(i)]] = d.fileQueueRow[static_cast<std::size_t>(i)];
    for (int k = 0; k < kSocketCount; ++k) {
        if (!s.has(flag::socketBusy(k)))
            continue;
        SocketSlot& so = d.sock[static_cast<std::size_t>(k)];
        const auto it = rowOf.constFind(so.entryUrl);
        so.counted = it != rowOf.constEnd();
        if (so.counted) {
            so.row = it.value();
            d.seenUrls.insert(so.entryUrl);
        }
    }
}

// Each row of the batch shows what is true now: stored when its file is on
// disk, waiting otherwise (an earlier run's icon may no longer hold).
void showRowStates(Ctx& ctx)
{
    const Downloads& d = ctx.s.dl;
    for (int i = 0; i < d.queueCount; ++i) {
        const QString& url = d.fileQueue[static_cast<std::size_t>(i)];
        if (d.seenUrls.contains(url))
            continue; // in flight
        const int row = d.fileQueueRow[static_cast<std::size_t>(i)];
        const RowIcon want = QFileInfo(localPathOf(ctx.s, url)).isFile() ? RowIcon::Stored : RowIcon::Waiting;
        if (ctx.p.list.rowIcon(row) != want)
            setEntryIcon(ctx, row, url, want);
    }
}

} // namespace

void beginStoring(Ctx& ctx)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    s.dl.storedTotal = 0;
    if (s.str.storeFolder.isEmpty()) {
        warnNoStoreFolder(ctx);
        return;
    }
    (void)saveFolderSettings(ctx);

    if (!s.sw.automatic && s.sw.treeChecks) {
        // The run follows the ticked pages through the crawl scheduler.
        p.list.clear();
        // The list starts empty, so the first batch starts at its first row.
        s.dl.batchStartRow = 1;
        p.commands.setEnabled(Command::FileBegin, false);
        s.set(flag::rangeOpen | flag::autoMode);
        // A fresh walk from the start page, whatever an earlier run or a link file left.
        s.cur.curLink = s.cur.rangeFirst = s.cur.rangeLast = 0;
        s.cur.crawlLevel = 1;
        s.walk.visited.clear();
        s.walk.rowsBatched = -1;
        arm(p.urlTimer, ctx.timing.tickMs);
        return;
    }
    p.shell.setBusyPointer(true);
    buildFileQueue(ctx);
}

void buildFileQueue(Ctx& ctx)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    Downloads& d = s.dl;
    for (SocketSlot& so : d.sock)
        so.retry = 0;
    disarm(p.fileTimer);

    const int rows = p.list.rowCount();
    std::vector<QString> urls;
    std::vector<int> rowNumbers;
    if (s.has(flag::autoMode)) {
        if (rows == 0) {
            finishStoringRun(ctx);
            return;
        }
        for (int r = firstAutomaticRow(ctx); r <= rows; ++r) {
            urls.push_back(p.list.rowUrl(r));
            rowNumbers.push_back(r);
        }
        setQueue(d, std::move(urls), std::move(rowNumbers));
        d.batchStartRow = rows + 1;
        d.batchLastUrl = p.list.rowUrl(rows);
        d.batchTotal = rows;
    } else if (s.sw.listChecks) {
        const std::size_t n = std::min(static_cast<std::size_t>(rows), d.tickedFiles.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (d.tickedFiles[i].isEmpty())
                continue;
            urls.push_back(d.tickedFiles[i]);
            rowNumbers.push_back(static_cast<int>(i) + 1);
        }
        setQueue(d, std::move(urls), std::move(rowNumbers));
        d.batchTotal = d.queueCount;
    } else {
        for (int r = 1; r <= rows; ++r) {
            urls.push_back(p.list.rowUrl(r));
            rowNumbers.push_back(r);
        }
        setQueue(d, std::move(urls), std::move(rowNumbers));
        d.batchTotal = d.queueCount;
    }

    d.queueNext = 1;
    d.runDone = 0;
    d.seenUrls.clear();
    d.seenUrls.reserve(d.queueCount);
    adoptRunningTransfers(s);
    if (d.queueCount == 0) {
        d.batchOpen = false;
        p.status.setText(panel::Message, kNothingToStore);
        p.shell.setBusyPointer(false);
        if (s.has(flag::autoMode)) {
            p.tree.setImage(1, NodeIcon::OpenScanned);
            // Nothing new on this page: the crawl goes on with the next one.
            finishStoringRun(ctx);
        }
        return;
    }
    showRowStates(ctx);
    d.batchOpen = true;
    p.status.setText(panel::Message, QString::number(d.queueCount) + kBatchStarts);
    transferEnded(ctx); // the first dispatch pass
}

void finishStoringRun(Ctx& ctx)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    disarm(p.watchdog);
    p.shell.setProgress(Stage::None);
    if (s.table.count > kCrawlLinkLimit) {
        autoModeFromSwitch(s);
        p.shell.setBusyPointer(false);
        return;
    }
    if (!s.has(flag::autoMode))
        return;

    // Control goes back to the crawl at once: nothing is left to wait for.
    Cursor& c = s.cur;
    // Below, not "other than": a cursor past the range must not run on for ever.
    if (c.curLink < c.rangeLast) {
        ++c.curLink;
        p.urlTimer.armAtOnce();
        return;
    }
    s.clear(flag::rangeOpen);
    ++c.crawlLevel;
    if (c.crawlLevel < s.opt.level + 1) {
        p.urlTimer.armAtOnce();
        return;
    }
    autoModeFromSwitch(s);
    p.shell.setBusyPointer(false);
    p.status.setText(panel::Message, completionText(s.dl, kRunDone));
    p.prompt.beep();
    if (s.dl.failedCount != 0)
        p.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kWarnTitle, kWarnText);
    p.commands.setEnabled(Command::FileAdd, true);
}

} // namespace qb::collector
