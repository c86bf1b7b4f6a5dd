#include "collector/filegate.h"

#include "base/failreason.h"
#include "base/vocab.h"
#include "collector/collectorstate.h"
#include "collector/dispatch.h"

namespace qb::collector {

Hold gateOf(Ctx& ctx, const QString& url, qint64 now)
{
    const GateVerdict v = ctx.gate.ask(url, now);
    switch (v.kind) {
    case GateVerdict::Kind::Refused:
        return { true, now, v.unread };
    case GateVerdict::Kind::Robots:
        return { false, kUntilRobots };
    case GateVerdict::Kind::Wait:
        return { false, v.untilMs };
    case GateVerdict::Kind::Go:
        break;
    }
    return { false, now };
}

void notePaced(Ctx& ctx, const QString& url, qint64 now)
{
    ctx.gate.sent(url, now);
}

void excludeFile(Ctx& ctx, std::size_t i, const Hold& gate)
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
            // Files of every host become due; gateOf answers kUntilRobots again where the verdict
            // is still Waiting.
            q.files[i].dueMs = 0;
            any = true;
        }
    }
    if (any)
        dispatchPass(ctx);
}

} // namespace qb::collector
