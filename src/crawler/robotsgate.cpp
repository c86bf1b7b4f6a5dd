#include "crawler/robotsgate.h"

#include "crawler/crawlstate.h"

namespace qb::crawler {

namespace {

const QByteArrayView kForbidAll = "User-agent: *\nDisallow: /\n";

} // namespace

bool robotsUnread(const TextReply& r)
{
    // A file cut within its body is as good as none: its rules may be the ones missing.
    return r.status == 0 || r.broken || (r.status >= 500 && r.status < 600);
}

RobotsRules rulesOf(const TextReply& r)
{
    if (robotsUnread(r))
        return RobotsRules::parse(kForbidAll);
    if (r.status >= 200 && r.status < 300 && !r.cut)
        return RobotsRules::parse(r.body);
    return {};
}

void robotsFetched(Ctx& ctx, const TextReply& r)
{
    // An unread file reaches the gate without rules: it refuses the whole host.
    RobotsJudge judge;
    if (!robotsUnread(r))
        judge = [rules = rulesOf(r)](QStringView path) { return rules.allowed(path); };
    if (!ctx.gate.robotsFetched(robotsOriginOf(r.url), std::move(judge), ctx.collector.p.clock.nowMs()))
        return;
    ctx.hooks.storing(ToStoring::RobotsKnown);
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
