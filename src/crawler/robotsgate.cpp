#include "crawler/robotsgate.h"

#include "collector/filegate.h"
#include "crawler/crawlstate.h"

namespace qb::crawler {

namespace {

const QByteArrayView kForbidAll = "User-agent: *\nDisallow: /\n";

} // namespace

RobotsRules rulesOf(const TextReply& r)
{
    if (r.status == 0 || (r.status >= 500 && r.status < 600))
        return RobotsRules::parse(kForbidAll);
    if (r.status >= 200 && r.status < 300 && !r.cut)
        return RobotsRules::parse(r.body);
    return {};
}

void robotsFetched(Ctx& ctx, const TextReply& r)
{
    RobotsRules rules = rulesOf(r);
    // No file was read, yet nothing may go: the host could not be read.
    const bool unread = (r.status < 200 || r.status >= 300) && !rules.allowed(u"/");
    RobotsJudge judge;
    if (!unread)
        judge = [rules = std::move(rules)](QStringView path) { return rules.allowed(path); };
    if (!ctx.gate.robotsFetched(robotsOriginOf(r.url), std::move(judge), ctx.collector.p.clock.nowMs()))
        return;
    collector::robotsKnown(ctx.collector);
    RobotsBook& b = ctx.own.robots;
    if (std::exchange(b.walkWaits, false) || b.startWaits)
        ctx.p.urlTimer.armAtOnce();
}

void forgetRobots(Ctx& ctx)
{
    ctx.gate.forgetRobots();
    ctx.own.robots = RobotsBook {};
}

} // namespace qb::crawler
