#include "collector/downloadqueue.h"

#include "app/base/commandsets.h"
#include "app/base/int16.h"
#include "app/base/vocab.h"
#include "app/base/watchdogarm.h"
#include "collector/localname.h"
#include "collector/storefolder.h"
#include "collector/transfer.h"

#include <QFileInfo>

#include <algorithm>

namespace qb::collector {

namespace {

const QString kBatchStarts = QStringLiteral(u"個のファイルを取得します");
const QString kNothingToStore = QStringLiteral(u"格納するファイルがありません");
const QString kFetching = QStringLiteral(u"番目のファイルを取得しています");
const QString kFilePrefix = QStringLiteral(u"ファイル");
const QString kBatchDone = QStringLiteral(u"個の取得を完了しました");
const QString kRunDone = QStringLiteral(u"個を取得して処理を完了しました");
const QString kWarnTitle = QStringLiteral(u"注意！");
const QString kWarnText = QStringLiteral(u"ファイルの取得を完了しましたが、\r\n未取得ファイルがあります。");

// The automatic crawl is not continued past this many links.
constexpr int kCrawlLinkLimit = 32000;

// optMulti as a socket count; a value outside 1..4 must not address a socket that is not there.
int multiOf(const AppState& s)
{
    return std::clamp(s.opt.multi, 1, kSocketCount);
}

SocketSlot& slot(AppState& s, int k)
{
    return s.dl.sock[static_cast<std::size_t>(k)];
}

bool anyRetryPending(const AppState& s)
{
    for (const SocketSlot& so : s.dl.sock)
        if (so.retry != 0)
            return true;
    return false;
}

// The first idle socket below optMulti, or -1.
int idleSocket(const AppState& s)
{
    const int n = multiOf(s);
    for (int k = 0; k < n; ++k)
        if (!s.has(flag::socketBusy(k)))
            return k;
    return -1;
}

bool entriesRemain(const Downloads& d)
{
    return d.queueNext != d.queueCount + 1;
}

// A queue position that names an entry (1-based).
bool validEntry(const Downloads& d, int pos)
{
    return pos >= 1 && pos <= d.queueCount && static_cast<std::size_t>(pos) <= d.fileQueue.size()
        && static_cast<std::size_t>(pos) <= d.fileQueueRow.size();
}

QString entryUrl(const Downloads& d, int pos)
{
    return d.fileQueue[static_cast<std::size_t>(pos - 1)];
}
int entryRow(const Downloads& d, int pos)
{
    return d.fileQueueRow[static_cast<std::size_t>(pos - 1)];
}

void setQueue(Downloads& d, std::vector<QString> urls, std::vector<int> rows)
{
    d.fileQueue = std::move(urls);
    d.fileQueueRow = std::move(rows);
    d.queueCount = static_cast<int>(d.fileQueue.size());
}

QString completionText(const Downloads& d, const QString& tail)
{
    return kFilePrefix + QString::number(d.storedTotal) + u'/' + QString::number(d.batchStartRow) + tail;
}

// The batch is complete: nothing queued, busy or pending.
void closeBatch(Ctx& ctx)
{
    AppState& s = ctx.s;
    ctx.p.shell.setBusyPointer(false);
    enableStartCommands(ctx);
    (void)int16::tryAdd(s.dl.storedTotal, s.dl.runDone);
    ctx.p.status.setText(panel::Message, completionText(s.dl, kBatchDone));
    if (!s.has(flag::autoMode))
        ctx.p.prompt.beep();
    finishStoringRun(ctx);
}

// An entry the dispatch does not hand out.
void skipEntry(Ctx& ctx)
{
    AppState& s = ctx.s;
    ++s.dl.queueNext;
    if (s.dl.queueNext <= s.dl.queueCount) {
        arm(ctx.p.fileTimer, ctx.timing.tickMs);
        return;
    }
    if (!s.anySocketBusy() && !anyRetryPending(s))
        closeBatch(ctx);
    else
        arm(ctx.p.fileTimer, ctx.timing.tickMs);
}

bool duplicateOfEarlier(const Downloads& d, int pos)
{
    const QString& q = d.fileQueue[static_cast<std::size_t>(pos - 1)];
    for (int j = 0; j < pos - 1; ++j)
        if (d.fileQueue[static_cast<std::size_t>(j)] == q)
            return true;
    return false;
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
        // The list starts empty, so the first batch starts at its first row; an
        // earlier manual run left its size here and rows before it would be missed.
        s.dl.batchStartRow = 1;
        p.commands.setEnabled(Command::FileBegin, false);
        s.set(flag::rangeOpen | flag::autoMode);
        s.cur.curLink = 0;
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

    const int rows = p.list.rowCount();
    std::vector<QString> urls;
    std::vector<int> rowNumbers;
    if (s.has(flag::autoMode)) {
        if (rows == 0) {
            finishStoringRun(ctx);
            return;
        }
        const int first = std::max(d.batchStartRow, 1);
        for (int r = first; r <= rows; ++r) {
            urls.push_back(p.list.rowUrl(r));
            rowNumbers.push_back(r);
        }
        setQueue(d, std::move(urls), std::move(rowNumbers));
        d.batchStartRow = rows;
    } else if (s.sw.listChecks) {
        const std::size_t n = std::min(static_cast<std::size_t>(rows), d.tickedFiles.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (d.tickedFiles[i].isEmpty())
                continue;
            urls.push_back(d.tickedFiles[i]);
            rowNumbers.push_back(static_cast<int>(i) + 1);
        }
        setQueue(d, std::move(urls), std::move(rowNumbers));
        d.batchStartRow = d.queueCount;
    } else {
        for (int r = 1; r <= rows; ++r) {
            urls.push_back(p.list.rowUrl(r));
            rowNumbers.push_back(r);
        }
        setQueue(d, std::move(urls), std::move(rowNumbers));
        d.batchStartRow = d.queueCount;
    }

    d.queueNext = 1;
    d.runDone = 0;
    if (d.queueCount == 0) {
        p.status.setText(panel::Message, kNothingToStore);
        if (s.has(flag::autoMode))
            p.tree.setImage(1, img::OpenG);
        disarm(p.fileTimer);
        p.shell.setBusyPointer(false);
        return;
    }
    p.status.setText(panel::Message, QString::number(d.queueCount) + kBatchStarts);
    arm(p.fileTimer, ctx.timing.tickMs);
}

void dispatchTick(Ctx& ctx)
{
    AppState& s = ctx.s;
    Downloads& d = s.dl;
    disarm(ctx.p.fileTimer);

    // Pending retries first, on whatever socket they wait: with optMulti lowered
    // below that socket the retry would otherwise never run and the batch never end.
    for (int k = 0; k < kSocketCount; ++k) {
        if (slot(s, k).retry == 0 || s.has(flag::socketBusy(k)))
            continue;
        s.set(flag::socketBusy(k));
        // Before the connect: a connect that fails at once may close the batch,
        // which must leave the watchdog off.
        restartWatchdog(ctx);
        connectSocket(ctx, k);
        return;
    }

    if (!validEntry(d, d.queueNext))
        return;
    const QString q = entryUrl(d, d.queueNext);
    if (QFileInfo(localPathOf(s, q)).isFile()) {
        ctx.p.list.setRowIcon(entryRow(d, d.queueNext), img::ListG);
        skipEntry(ctx);
        return;
    }
    if (duplicateOfEarlier(d, d.queueNext)) {
        skipEntry(ctx);
        return;
    }
    const int k = idleSocket(s);
    if (k < 0)
        return; // the next transferEnded arms another tick
    startTransfer(ctx, k);
    connectSocket(ctx, k);
}

void startTransfer(Ctx& ctx, int k)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    Downloads& d = s.dl;
    if (k < 0 || k >= kSocketCount || !validEntry(d, d.queueNext))
        return;
    p.shell.setProgress(2);
    SocketSlot& so = slot(s, k);
    so.row = entryRow(d, d.queueNext);
    p.list.setRowIcon(so.row, img::ListR);
    so.url = entryUrl(d, d.queueNext);
    s.set(flag::socketBusy(k));
    p.commands.setEnabled(Command::FileSave, false);
    p.commands.setEnabled(Command::FileAdd, false);
    p.status.setText(
        panel::Message, QString::number(d.queueNext) + u'/' + QString::number(d.queueCount) + kFetching);
    if (d.queueNext != d.queueCount + 1) {
        ++d.queueNext;
        if (idleSocket(s) >= 0)
            arm(p.fileTimer, ctx.timing.tickMs);
    }
    restartWatchdog(ctx);
}

void transferEnded(Ctx& ctx)
{
    AppState& s = ctx.s;
    if (entriesRemain(s.dl) || s.anySocketBusy() || anyRetryPending(s)) {
        // A tick already pending serves this end too; restarting it on every
        // completion would hold the dispatch back while transfers keep ending.
        if (!ctx.p.fileTimer.isEnabled())
            arm(ctx.p.fileTimer, ctx.timing.tickMs);
        return;
    }
    disarm(ctx.p.fileTimer);
    closeBatch(ctx);
}

void finishStoringRun(Ctx& ctx)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    disarm(p.watchdog);
    p.shell.setProgress(0);
    if (s.table.count > kCrawlLinkLimit) {
        p.shell.setBusyPointer(false);
        return;
    }
    if (!s.has(flag::autoMode))
        return;

    Cursor& c = s.cur;
    if (c.curLink != c.rangeLast) {
        ++c.curLink;
        arm(p.urlTimer, ctx.timing.tickMs);
        return;
    }
    s.clear(flag::rangeOpen);
    ++c.crawlLevel;
    if (c.crawlLevel < s.opt.level + 1) {
        arm(p.urlTimer, ctx.timing.tickMs);
        return;
    }
    p.shell.setBusyPointer(false);
    p.status.setText(panel::Message, completionText(s.dl, kRunDone));
    p.prompt.beep();
    if (s.dl.failedCount != 0)
        p.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kWarnTitle, kWarnText);
    p.commands.setEnabled(Command::FileAdd, true);
}

} // namespace qb::collector
