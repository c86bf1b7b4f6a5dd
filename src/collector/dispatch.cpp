// Handing a batch's entries and pending retries to the sockets. A pass runs
// whenever something ends (and when a batch is queued), and fills every idle
// socket below optMulti; the dispatch timer only ends a retry's pause.

#include "app/base/commandsets.h"
#include "app/base/int16.h"
#include "app/base/vocab.h"
#include "app/base/watchdogarm.h"
#include "collector/batchtexts.h"
#include "collector/clock.h"
#include "collector/downloadqueue.h"
#include "collector/localname.h"
#include "collector/rowicon.h"
#include "collector/transfer.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace qb::collector {

namespace {

const QString kFetching = QStringLiteral(u"番目のファイルを取得しています");
const QString kBatchDone = QStringLiteral(u"個の取得を完了しました");

// optMulti as a socket count; a value outside 1..4 must not address a socket that is not there.
int multiOf(const AppState& s)
{
    return std::clamp(s.opt.multi, 1, kSocketCount);
}

SocketSlot& slot(AppState& s, int k)
{
    return s.dl.sock[static_cast<std::size_t>(k)];
}

bool retryPending(const AppState& s, int k)
{
    return s.dl.sock[static_cast<std::size_t>(k)].retry != 0 && !s.has(flag::socketBusy(k));
}

bool anyRetryPending(const AppState& s)
{
    for (int k = 0; k < kSocketCount; ++k)
        if (retryPending(s, k))
            return true;
    return false;
}

// The first socket below optMulti that neither carries a file nor waits to retry one, or -1.
int idleSocket(const AppState& s)
{
    const int n = multiOf(s);
    for (int k = 0; k < n; ++k)
        if (!s.has(flag::socketBusy(k)) && s.dl.sock[static_cast<std::size_t>(k)].retry == 0)
            return k;
    return -1;
}

bool entriesRemain(const Downloads& d)
{
    return d.queueNext <= d.queueCount;
}

// A queue position that names an entry (1-based).
bool validEntry(const Downloads& d, int pos)
{
    return pos >= 1 && pos <= d.queueCount && static_cast<std::size_t>(pos) <= d.fileQueue.size()
        && static_cast<std::size_t>(pos) <= d.fileQueueRow.size();
}

// The batch is complete: nothing queued, busy or pending.
void closeBatch(Ctx& ctx)
{
    AppState& s = ctx.s;
    s.dl.batchOpen = false;
    disarm(ctx.p.fileTimer);
    ctx.p.shell.setBusyPointer(false);
    enableStartCommands(ctx);
    (void)int16::tryAdd(s.dl.storedTotal, std::min(s.dl.runDone, s.dl.queueCount));
    ctx.p.status.setText(panel::Message, completionText(s.dl, kBatchDone));
    if (!s.has(flag::autoMode))
        ctx.p.prompt.beep();
    finishStoringRun(ctx);
}

// Retries whose pause is over go out on their own sockets, whatever optMulti
// is now: a retry left above a lowered optMulti would otherwise never end.
void serveDueRetries(Ctx& ctx, qint64 now)
{
    AppState& s = ctx.s;
    for (int k = 0; k < kSocketCount; ++k) {
        if (!retryPending(s, k) || slot(s, k).retryDueMs > now)
            continue;
        s.set(flag::socketBusy(k));
        connectSocket(ctx, k);
    }
}

// Passes over entries that need no transfer, and hands the others to idle sockets.
void handOutEntries(Ctx& ctx)
{
    AppState& s = ctx.s;
    Downloads& d = s.dl;
    while (entriesRemain(d)) {
        if (!validEntry(d, d.queueNext)) {
            ++d.queueNext;
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(d.queueNext - 1);
        const QString& q = d.fileQueue[i];
        // A duplicate of an earlier entry, or the file a socket already carries.
        if (d.seenUrls.contains(q)) {
            ++d.queueNext;
            continue;
        }
        if (QFileInfo(localPathOf(s, q)).isFile()) {
            d.seenUrls.insert(q);
            setEntryIcon(ctx, d.fileQueueRow[i], q, img::ListG);
            ++d.queueNext;
            continue;
        }
        const int k = idleSocket(s);
        if (k < 0)
            return;
        d.seenUrls.insert(q);
        startTransfer(ctx, k);
        connectSocket(ctx, k);
    }
}

// The dispatch timer waits for the earliest pending retry; nothing else waits.
void armRetryTimer(Ctx& ctx)
{
    AppState& s = ctx.s;
    qint64 due = std::numeric_limits<qint64>::max();
    for (int k = 0; k < kSocketCount; ++k)
        if (retryPending(s, k))
            due = std::min(due, s.dl.sock[static_cast<std::size_t>(k)].retryDueMs);
    if (due == std::numeric_limits<qint64>::max()) {
        disarm(ctx.p.fileTimer);
        return;
    }
    const qint64 wait = std::clamp<qint64>(due - monotonicMs(), 1, std::numeric_limits<int>::max());
    ctx.s.dl.retryTimerDue = due;
    arm(ctx.p.fileTimer, static_cast<int>(wait));
}

// One dispatch pass, with retries due up to now served.
void dispatchPass(Ctx& ctx, qint64 now)
{
    Downloads& d = ctx.s.dl;
    if (d.dispatching) {
        // An attempt ended inside the pass (a URL that cannot be requested): the pass goes round again.
        d.dispatchAgain = true;
        return;
    }
    d.dispatching = true;
    do {
        d.dispatchAgain = false;
        serveDueRetries(ctx, now);
        handOutEntries(ctx);
    } while (d.dispatchAgain);
    d.dispatching = false;

    if (!entriesRemain(d) && !ctx.s.anySocketBusy() && !anyRetryPending(ctx.s)) {
        if (d.batchOpen)
            closeBatch(ctx);
        return;
    }
    armRetryTimer(ctx);
}

} // namespace

void transferEnded(Ctx& ctx)
{
    dispatchPass(ctx, monotonicMs());
}

void dispatchTick(Ctx& ctx)
{
    disarm(ctx.p.fileTimer);
    // The tick means the pause it was armed for is over, even when the clock
    // reads a little short of it.
    dispatchPass(ctx, std::max(monotonicMs(), ctx.s.dl.retryTimerDue));
}

void startTransfer(Ctx& ctx, int k)
{
    AppState& s = ctx.s;
    Ports& p = ctx.p;
    Downloads& d = s.dl;
    if (k < 0 || k >= kSocketCount || !validEntry(d, d.queueNext))
        return;
    p.shell.setProgress(bind::Connecting);
    SocketSlot& so = slot(s, k);
    const std::size_t i = static_cast<std::size_t>(d.queueNext - 1);
    so.row = d.fileQueueRow[i];
    so.entryUrl = d.fileQueue[i];
    so.url = so.entryUrl;
    d.failReasons.remove(so.entryUrl);
    so.counted = true;
    so.resent = false;
    setEntryIcon(ctx, so.row, so.entryUrl, img::ListR);
    s.set(flag::socketBusy(k));
    p.commands.setEnabled(Command::FileSave, false);
    p.commands.setEnabled(Command::FileAdd, false);
    p.status.setText(
        panel::Message, QString::number(d.queueNext) + u'/' + QString::number(d.queueCount) + kFetching);
    ++d.queueNext;
    restartWatchdog(ctx);
}

} // namespace qb::collector
