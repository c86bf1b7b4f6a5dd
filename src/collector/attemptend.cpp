// How a file's attempt ends when it does not store the file: the retry rule
// that the transfer and the watchdog share, and giving a file up.

#include "app/base/int16.h"
#include "app/base/vocab.h"
#include "collector/clock.h"
#include "collector/httpresponse.h"
#include "collector/rowicon.h"
#include "collector/transfer.h"

#include <algorithm>

namespace qb::collector {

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

void failAttempt(Ctx& ctx, int k, bool pause)
{
    SocketSlot& slot = ctx.s.dl.sock[static_cast<std::size_t>(k)];
    const int retryAfter = slot.reader.retryAfterSec;
    // A status that refused the file says why; a 2xx cut short or malformed does not.
    const QString status = slot.reader.status >= 300 ? statusText(slot.reader) : QString();
    abandonAttempt(ctx, k);
    // At or past the limit: a lowered optRetry must not leave a file retrying forever.
    if (slot.retry >= ctx.s.opt.retry) {
        giveUpFile(ctx, k, msg::FileNotFound, status);
        return;
    }
    ctx.s.clear(flag::socketBusy(k));
    slot.retry += 1;
    slot.retryDueMs = monotonicMs() + (pause ? retryPauseMs(ctx.timing, slot.retry, retryAfter) : 0);
}

void giveUpFile(Ctx& ctx, int k)
{
    giveUpFile(ctx, k, msg::FileNotFound);
}

void giveUpFile(Ctx& ctx, int k, const QString& reason, const QString& why)
{
    SocketSlot& slot = ctx.s.dl.sock[static_cast<std::size_t>(k)];
    ctx.s.dl.failReasons.insert(slot.entryUrl, why.isEmpty() ? reason : why);
    slot.retry = 0;
    (void)int16::tryAdd(ctx.s.dl.failedCount, 1);
    setEntryIcon(ctx, slot.row, slot.entryUrl, img::ListP);
    ctx.p.status.setText(panel::Message, reason);
    ctx.s.clear(flag::socketBusy(k));
}

void abandonAllTransfers(Ctx& ctx)
{
    for (int k = 0; k < kSocketCount; ++k) {
        abandonAttempt(ctx, k); // kept-alive connections too
        ctx.s.clear(flag::socketBusy(k));
    }
}

} // namespace qb::collector
