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

// The batch's files, one per URL in the order of their first listing.
void setQueue(FileQueue& q, std::vector<FileEntry> listed)
{
    q = FileQueue {};
    q.listed = static_cast<int>(listed.size());
    q.files.reserve(listed.size());
    q.byUrl.reserve(static_cast<qsizetype>(listed.size()));
    int position = 0;
    for (FileEntry& e : listed) {
        ++position;
        if (q.byUrl.contains(e.url))
            continue;
        q.byUrl.insert(e.url, q.files.size());
        q.files.push_back({ std::move(e), position, false });
    }
}

// The first row of the next automatic batch: the row after the previous
// batch's last one, or the first row when the list has been emptied since
// (a type change), where files already on disk are then passed over without
// a request.
std::size_t firstAutomaticRow(const Downloads& d, const ListRows& rows)
{
    const long long from = static_cast<long long>(d.batchFrom) - rows.firstId;
    return static_cast<std::size_t>(std::clamp<long long>(from, 0, rows.count()));
}

// A store pressed again while transfers run: a socket that carries a file of
// the new batch goes on with it for this batch; any other runs out uncounted.
void adoptRunningTransfers(AppState& s)
{
    FileQueue& q = s.dl.queue;
    for (int k = 0; k < kSocketCount; ++k) {
        if (!s.has(flag::socketBusy(k)))
            continue;
        SocketSlot& so = s.dl.sock[static_cast<std::size_t>(k)];
        const auto it = q.byUrl.constFind(so.entryUrl);
        so.counted = it != q.byUrl.constEnd();
        if (so.counted)
            q.files[it.value()].taken = true;
    }
}

// Each file of the batch shows what is true now: stored when it is on disk,
// waiting otherwise (an earlier run's icon may no longer hold).
void showRowStates(Ctx& ctx)
{
    for (const QueuedFile& f : ctx.s.dl.queue.files) {
        if (f.taken)
            continue; // in flight
        const QString& url = f.file.url;
        showFile(ctx, url, QFileInfo(localPathOf(ctx.s, url)).isFile() ? RowIcon::Stored : RowIcon::Waiting);
    }
}

// The entries of the rows from `from` on, each with the page read last as its Referer.
std::vector<FileEntry> entriesOf(const AppState& s, std::size_t from, bool tickedOnly)
{
    std::vector<FileEntry> out;
    for (std::size_t i = from; i < s.rows.rows.size(); ++i) {
        const ListRow& r = s.rows.rows[i];
        if (!tickedOnly || r.ticked)
            out.push_back({ r.url, s.str.pageUrl });
    }
    return out;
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
        clearRows(s.rows, p.list);
        // The list starts empty, so the first batch starts at its first row.
        s.dl.batchFrom = RowId::None;
        p.commands.setEnabled(Command::FileBegin, false);
        s.set(flag::rangeOpen | flag::autoMode);
        // A fresh walk from the start page, whatever an earlier run or a link file left.
        s.cur.curLink = s.cur.rangeFirst = s.cur.rangeLast = 0;
        s.cur.crawlLevel = 1;
        s.walk.visited.clear();
        s.walk.rowsBatchedFirst = -1;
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

    const ListRows& rows = s.rows;
    if (s.has(flag::autoMode)) {
        if (rows.isEmpty()) {
            finishStoringRun(ctx);
            return;
        }
        setQueue(d.queue, entriesOf(s, firstAutomaticRow(d, rows), false));
        d.batchFrom = rows.nextId();
        d.batchTotal = rows.count();
    } else {
        setQueue(d.queue, entriesOf(s, 0, s.sw.listChecks));
        d.batchTotal = d.queue.listed;
    }

    d.runDone = 0;
    adoptRunningTransfers(s);
    if (d.queue.listed == 0) {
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
    p.status.setText(panel::Message, QString::number(d.queue.listed) + kBatchStarts);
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
