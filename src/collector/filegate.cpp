#include "collector/filegate.h"

#include "base/failreason.h"
#include "base/vocab.h"
#include "collector/collectorstate.h"
#include "collector/dispatch.h"

namespace qb::collector {

Gate gateOf(Ctx& ctx, const QString& url, qint64 now)
{
    switch (ctx.hooks.robots(url)) {
    case RobotsVerdict::Refused:
        return { true, now };
    case RobotsVerdict::Unreadable:
        return { true, now, true };
    case RobotsVerdict::Waiting:
        return { false, kUntilRobots };
    case RobotsVerdict::Allowed:
        break;
    }
    // No host waiting out a delay: the URL's host need not be read.
    if (ctx.s.pace.isEmpty())
        return { false, now };
    return { false, ctx.s.pace.dueFor(paceHostOf(url), now) };
}

void notePaced(Ctx& ctx, const QString& url, qint64 now)
{
    const qint64 delay = delayMsOf(ctx.s.opt.delay);
    if (delay > 0)
        ctx.s.pace.sent(paceHostOf(url), now, delay);
}

void excludeFile(Ctx& ctx, std::size_t i, const Gate& gate)
{
    const FailReason why
        = FailReason::of(gate.unread ? FailKind::RobotsUnreadable : FailKind::RobotsExcluded);
    State& st = ctx.own;
    QueuedFile& f = st.queue.files[i];
    f.state = FileState::GivenUp;
    f.held = false;
    st.queue.endedListings += f.listings;
    ++st.failedCount;
    st.failReasons.insert(f.file.url, why);
    ctx.hooks.showFile(f.file.url, RowIcon::Failed);
    ctx.p.status.setText(panel::Message, textOf(why));
}

void robotsKnown(Ctx& ctx)
{
    FileQueue& q = ctx.own.queue;
    bool any = false;
    for (const std::size_t i : q.paused) {
        if (q.files[i].dueMs == kUntilRobots) {
            q.files[i].dueMs = 0;
            any = true;
        }
    }
    if (any)
        dispatchPass(ctx);
}

} // namespace qb::collector
