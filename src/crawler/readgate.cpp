#include "crawler/readgate.h"

#include "base/commandsets.h"
#include "base/vocab.h"
#include "crawler/crawlstate.h"
#include "crawler/nextstep.h"
#include "crawler/readfail.h"

#include <algorithm>
#include <limits>

namespace qb::crawler {

namespace {

enum class Hold {
    Go, // asked for now; the delay of its host starts
    Later, // waits: the crawl timer, or robots.txt's arrival, brings the step back
    Refused,
    Unreadable, // its host's robots.txt could not be read: the host is left alone
};

FailReason refusal(Hold h)
{
    return FailReason::of(h == Hold::Unreadable ? FailKind::RobotsUnreadable : FailKind::RobotsExcluded);
}

qint64 nowOf(const Ctx& ctx)
{
    return ctx.collector.p.clock.nowMs();
}

Hold holdFor(Ctx& ctx, const QString& url, bool& waitsForRobots)
{
    waitsForRobots = false;
    const qint64 now = nowOf(ctx);
    const GateVerdict v = ctx.gate.ask(url, now);
    switch (v.kind) {
    case GateVerdict::Kind::Refused:
        return v.unread ? Hold::Unreadable : Hold::Refused;
    case GateVerdict::Kind::Robots:
        waitsForRobots = true;
        return Hold::Later;
    case GateVerdict::Kind::Wait:
        arm(ctx.p.urlTimer,
            static_cast<int>(std::min<qint64>(v.untilMs - now, std::numeric_limits<int>::max())));
        return Hold::Later;
    case GateVerdict::Kind::Go:
        break;
    }
    ctx.gate.sent(url, now);
    return Hold::Go;
}

// A link page robots.txt forbids: given up at once, without retries.
void pageExcluded(Ctx& ctx, const QString& url, const FailReason& why)
{
    ctx.own.reads.retryPending = false;
    ctx.p.tree.setImage(fetchNode(ctx), NodeIcon::Failed);
    ctx.hooks.pageEnded({ url, why });
    // Nothing was read: a manual step that found no link ends "not found" first.
    ctx.own.pageNotFound = true;
    finishCrawlStep(ctx);
    ctx.p.status.setText(panel::Message, textOf(why));
    ctx.p.shell.setBusyPointer(false);
}

} // namespace

bool pageMayGo(Ctx& ctx, const QString& url)
{
    bool robots = false;
    switch (const Hold h = holdFor(ctx, url, robots)) {
    case Hold::Go:
        return true;
    case Hold::Later:
        ctx.own.robots.walkWaits = robots;
        return false;
    case Hold::Refused:
    case Hold::Unreadable:
        pageExcluded(ctx, url, refusal(h));
        return false;
    }
    return false;
}

StartRead readStartPage(Ctx& ctx)
{
    Shared& s = ctx.s;
    RobotsBook& b = ctx.own.robots;
    bool robots = false;
    b.startWaits = false;
    switch (holdFor(ctx, s.str.pageUrl, robots)) {
    case Hold::Refused:
        return StartRead::Refused;
    case Hold::Unreadable:
        return StartRead::Unreadable;
    case Hold::Later:
        b.startWaits = true;
        ctx.own.reads.start = true;
        return StartRead::Asked;
    case Hold::Go:
        break;
    }
    if (!ctx.p.fetcher.asyncRead(s.str.pageUrl, PageRead::Start))
        return StartRead::Failed;
    ctx.own.reads.start = true;
    return StartRead::Asked;
}

bool startPageTick(Ctx& ctx)
{
    if (!ctx.own.robots.startWaits)
        return false;
    if (!ctx.own.reads.start) {
        ctx.own.robots.startWaits = false;
        return false;
    }
    const StartRead read = readStartPage(ctx);
    if (read != StartRead::Asked)
        startPageLost(ctx, read);
    return true;
}

void startPageLost(Ctx& ctx, StartRead why)
{
    Shared& s = ctx.s;
    // A URL the fetcher cannot even request ends like an unreachable start
    // page, so the views match the reset table and nothing hangs.
    ctx.p.commands.setEnabled(Command::FileAdd, true);
    ctx.own.reads.start = false;
    siteNotFound(ctx, kRootNode);
    FailReason reason = FailReason::of(FailKind::SiteNotFound);
    if (why == StartRead::Refused || why == StartRead::Unreadable) {
        reason = refusal(why == StartRead::Refused ? Hold::Refused : Hold::Unreadable);
        ctx.p.status.setText(panel::Message, textOf(reason));
    }
    ctx.hooks.pageEnded({ s.table.links[0].url, reason });
}

void forgetHostWaits(Ctx& ctx)
{
    ctx.own.robots.walkWaits = false;
    ctx.own.robots.startWaits = false;
}

} // namespace qb::crawler
