#include "collector/attemptend.h"

#include "base/int16.h"
#include "base/vocab.h"
#include "collector/collectorstate.h"
#include "collector/httpresponse.h"

#include <algorithm>

namespace qb::collector {

namespace {

void fileStored(Ctx& ctx, int k)
{
    Slot& slot = ctx.own.slot(k);
    ctx.hooks.showFile(slot.entryUrl, RowIcon::Stored);
    slot.busy = false;
    slot.retry = 0;
    if (slot.counted)
        (void)int16::tryAdd(ctx.own.runDone, 1);
}

void giveUpFile(Ctx& ctx, int k, const QString& reason, const QString& why = {})
{
    Slot& slot = ctx.own.slot(k);
    ctx.own.failReasons.insert(slot.entryUrl, why.isEmpty() ? reason : why);
    slot.retry = 0;
    (void)int16::tryAdd(ctx.own.failedCount, 1);
    ctx.hooks.showFile(slot.entryUrl, RowIcon::Failed);
    ctx.p.status.setText(panel::Message, reason);
    slot.busy = false;
}

void failAttempt(Ctx& ctx, int k, bool pause)
{
    Slot& slot = ctx.own.slot(k);
    const int retryAfter = slot.reader.retryAfterSec;
    // A status that refused the file says why; a 2xx cut short or malformed does not.
    const QString status = slot.reader.status >= 300 ? statusText(slot.reader) : QString();
    abandonAttempt(ctx, k);
    // At or past the limit: a lowered optRetry must not leave a file retrying forever.
    if (slot.retry >= ctx.s.opt.retry) {
        giveUpFile(ctx, k, msg::FileNotFound, status);
        return;
    }
    slot.busy = false;
    slot.retry += 1;
    slot.retryDueMs = ctx.p.clock.nowMs() + (pause ? retryPauseMs(ctx.timing, slot.retry, retryAfter) : 0);
}

} // namespace

int retryPauseMs(const Timing& t, int retry, int retryAfterSec)
{
    qint64 pause = t.retryPauseMs;
    for (int i = 1; i < retry && pause < t.retryPauseCapMs; ++i)
        pause *= 2;
    pause = std::min<qint64>(pause, t.retryPauseCapMs);
    if (retryAfterSec >= 0)
        pause = std::max<qint64>(pause, std::min<qint64>(qint64(retryAfterSec) * 1000, t.retryAfterCapMs));
    return static_cast<int>(std::max<qint64>(pause, 0));
}

void endAttempt(Ctx& ctx, int k, const Outcome& o)
{
    switch (o.kind) {
    case Outcome::Kind::Going:
        return;
    case Outcome::Kind::Stored:
        fileStored(ctx, k);
        return;
    case Outcome::Kind::Failed:
        failAttempt(ctx, k, true);
        return;
    case Outcome::Kind::Hop:
        // A hop uses one attempt, and goes on at once: the server is answering.
        failAttempt(ctx, k, false);
        return;
    case Outcome::Kind::GivenUp:
        abandonAttempt(ctx, k);
        giveUpFile(ctx, k, o.reason, o.why);
        return;
    }
}

void stopAllTransfers(Ctx& ctx)
{
    // A file in transfer and one waiting out a retry pause alike end not stored.
    for (int k = 0; k < kSocketCount; ++k) {
        Slot& slot = ctx.own.slot(k);
        if (!slot.inFlight())
            continue;
        if (slot.busy)
            abandonAttempt(ctx, k);
        slot.retry = 0;
        ctx.hooks.showFile(slot.entryUrl, RowIcon::Failed);
        slot.busy = false;
    }
    ctx.p.fileTimer.setEnabled(false);
}

void abandonAllTransfers(Ctx& ctx)
{
    for (int k = 0; k < kSocketCount; ++k) {
        abandonAttempt(ctx, k); // kept-alive connections too
        Slot& slot = ctx.own.slot(k);
        slot.busy = false;
        slot.retry = 0;
    }
    ctx.p.fileTimer.setEnabled(false);
    ctx.p.fileTimer.setInterval(0);
}

} // namespace qb::collector
