// A pass runs whenever an attempt ends (and when a batch is queued), and fills
// every idle socket below optMulti; the dispatch timer only ends a retry's pause.

#include "collector/dispatch.h"

#include "base/commandsets.h"
#include "base/int16.h"
#include "base/vocab.h"
#include "base/watchdogarm.h"
#include "collector/attemptend.h"
#include "collector/collectorstate.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "collector/transfer.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace qb::collector {

namespace {

const QString kFetching = QStringLiteral(u"番目のファイルを取得しています");
const QString kBatchDone = QStringLiteral(u"個の取得を完了しました");

// optMulti as a socket count; a value outside 1..4 must not address a socket that is not there.
int multiOf(const Shared& s)
{
    return std::clamp(s.opt.multi, 1, kSocketCount);
}

// The first socket below optMulti that neither carries a file nor waits to retry one, or -1.
int idleSocket(const Ctx& ctx)
{
    const int n = multiOf(ctx.s);
    for (int k = 0; k < n; ++k)
        if (!ctx.own.slot(k).inFlight())
            return k;
    return -1;
}

bool entriesRemain(const FileQueue& q)
{
    return q.next < q.files.size();
}

// The batch is complete: nothing queued, busy or pending.
void closeBatch(Ctx& ctx)
{
    State& st = ctx.own;
    st.batchOpen = false;
    disarm(ctx.p.fileTimer);
    ctx.p.shell.setBusyPointer(false);
    enableStartCommands(ctx.p.commands);
    (void)int16::tryAdd(st.storedTotal, std::min(st.runDone, st.queue.listed));
    ctx.p.status.setText(panel::Message, completionText(ctx, kBatchDone));
    if (!ctx.s.has(flag::autoMode))
        ctx.p.prompt.beep();
    // The run's transfers are over: nothing is left for the watchdog to time.
    disarm(ctx.p.watchdog);
    ctx.p.shell.setProgress(Stage::None);
    ctx.hooks.batchEnded();
}

// Retries whose pause is over go out on their own sockets, whatever optMulti
// is now: a retry left above a lowered optMulti would otherwise never end.
void serveDueRetries(Ctx& ctx, qint64 now)
{
    for (int k = 0; k < kSocketCount; ++k) {
        Slot& so = ctx.own.slot(k);
        if (!so.retryPending() || so.retryDueMs > now)
            continue;
        so.busy = true;
        endAttempt(ctx, k, startAttempt(ctx, k));
    }
}

// Gives the queue's next file to socket k.
void handTo(Ctx& ctx, int k)
{
    FileQueue& q = ctx.own.queue;
    ctx.p.shell.setProgress(Stage::Connecting);
    Slot& so = ctx.own.slot(k);
    QueuedFile& f = q.files[q.next];
    f.taken = true;
    so.entryUrl = f.file.url;
    so.url = so.entryUrl;
    so.referer = f.file.referer;
    ctx.own.failReasons.remove(so.entryUrl);
    so.counted = true;
    so.resent = false;
    ctx.hooks.showFile(so.entryUrl, RowIcon::Travelling);
    so.busy = true;
    ctx.p.commands.setEnabled(Command::FileSave, false);
    ctx.p.commands.setEnabled(Command::FileAdd, false);
    ctx.p.status.setText(
        panel::Message, QString::number(f.position) + u'/' + QString::number(q.listed) + kFetching);
    ++q.next;
    restartWatchdog(ctx.p.watchdog, ctx.timing);
}

// Passes over files that need no transfer, and hands the others to idle sockets.
void handOutEntries(Ctx& ctx)
{
    FileQueue& q = ctx.own.queue;
    while (entriesRemain(q)) {
        QueuedFile& f = q.files[q.next];
        // The file a socket already carries.
        if (f.taken) {
            ++q.next;
            continue;
        }
        if (QFileInfo(localPathOf(ctx.s, f.file.url)).isFile()) {
            f.taken = true;
            ctx.hooks.showFile(f.file.url, RowIcon::Stored);
            ++q.next;
            continue;
        }
        const int k = idleSocket(ctx);
        if (k < 0)
            return;
        handTo(ctx, k);
        endAttempt(ctx, k, startAttempt(ctx, k));
    }
}

// The dispatch timer waits for the earliest pending retry; nothing else waits.
void armRetryTimer(Ctx& ctx)
{
    qint64 due = std::numeric_limits<qint64>::max();
    for (const Slot& so : ctx.own.socketSlots)
        if (so.retryPending())
            due = std::min(due, so.retryDueMs);
    if (due == std::numeric_limits<qint64>::max()) {
        disarm(ctx.p.fileTimer);
        return;
    }
    const qint64 wait = std::clamp<qint64>(due - ctx.p.clock.nowMs(), 1, std::numeric_limits<int>::max());
    ctx.own.retryTimerDue = due;
    arm(ctx.p.fileTimer, static_cast<int>(wait));
}

// One dispatch pass, with retries due up to now served.
void passAt(Ctx& ctx, qint64 now)
{
    State& st = ctx.own;
    if (st.dispatching) {
        // A socket reported from inside the pass (a send that failed at once):
        // the pass goes round again.
        st.dispatchAgain = true;
        return;
    }
    st.dispatching = true;
    do {
        st.dispatchAgain = false;
        serveDueRetries(ctx, now);
        handOutEntries(ctx);
    } while (st.dispatchAgain);
    st.dispatching = false;

    if (!entriesRemain(st.queue) && !st.anyBusy() && !st.anyRetryPending()) {
        if (st.batchOpen)
            closeBatch(ctx);
        return;
    }
    armRetryTimer(ctx);
}

// An event's outcome for socket k: an attempt that ended frees its socket.
void settle(Ctx& ctx, int k, const Outcome& o)
{
    if (!o.ended())
        return;
    endAttempt(ctx, k, o);
    dispatchPass(ctx);
}

} // namespace

void dispatchPass(Ctx& ctx)
{
    passAt(ctx, ctx.p.clock.nowMs());
}

void dispatchTick(Ctx& ctx)
{
    disarm(ctx.p.fileTimer);
    // The tick means the pause it was armed for is over, even when the clock
    // reads a little short of it.
    passAt(ctx, std::max(ctx.p.clock.nowMs(), ctx.own.retryTimerDue));
}

void socketConnected(Ctx& ctx, int k)
{
    settle(ctx, k, onConnected(ctx, k));
}

void socketData(Ctx& ctx, int k)
{
    settle(ctx, k, onData(ctx, k));
}

void socketClosed(Ctx& ctx, int k)
{
    settle(ctx, k, onClosed(ctx, k));
}

void socketError(Ctx& ctx, int k)
{
    settle(ctx, k, onError(ctx, k));
}

void transfersStalled(Ctx& ctx)
{
    for (int k = 0; k < kSocketCount; ++k)
        if (ctx.own.slot(k).busy)
            endAttempt(ctx, k, Outcome::of(Outcome::Kind::Failed));
    dispatchPass(ctx);
}

bool storingRunning(const Ctx& ctx)
{
    return ctx.own.inFlightCount() > 0 || ctx.p.fileTimer.isEnabled();
}

} // namespace qb::collector
