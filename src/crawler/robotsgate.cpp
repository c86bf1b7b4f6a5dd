#include "crawler/robotsgate.h"

#include "collector/filegate.h"
#include "crawler/crawlstate.h"

#include <QUrl>

namespace qb::crawler {

namespace {

const QByteArrayView kForbidAll = "User-agent: *\nDisallow: /\n";

QString robotsUrlOf(const QString& origin)
{
    return origin + QStringLiteral("/robots.txt");
}

// Path and query as robots.txt rules match them: "/" for an empty path.
QString pathAndQueryOf(const QUrl& u)
{
    QString path = u.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (u.hasQuery())
        path += u'?' + u.query(QUrl::FullyEncoded);
    return path;
}

void askNext(Ctx& ctx)
{
    RobotsBook& b = ctx.own.robots;
    while (!b.due.isEmpty()) {
        const QString& origin = b.due.front();
        const qint64 now = ctx.collector.p.clock.nowMs();
        if (ctx.p.robotsFetcher.fetch(robotsUrlOf(origin), kMaxRobotsBytes)) {
            // The read is a request to the host like any other: the delay follows it.
            ctx.s.pace.sent(paceHostOf(origin), now, delayMsOf(ctx.s.opt.delay));
            return;
        }
        b.known.insert(origin, RobotsRules {});
        b.due.pop_front();
    }
}

} // namespace

QString robotsOriginOf(const QString& url)
{
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    const int port = u.port(scheme == u"https" ? 443 : 80);
    return scheme + QStringLiteral("://") + u.host(QUrl::FullyEncoded).toLower() + u':'
        + QString::number(port);
}

RobotsRules rulesOf(const TextReply& r)
{
    // A file cut within its body is as good as none: its rules may be the ones missing.
    if (r.status == 0 || r.broken || (r.status >= 500 && r.status < 600))
        return RobotsRules::parse(kForbidAll);
    if (r.status >= 200 && r.status < 300 && !r.cut)
        return RobotsRules::parse(r.body);
    return {};
}

RobotsVerdict robotsVerdict(Ctx& ctx, const QString& url)
{
    if (!ctx.s.opt.robots)
        return RobotsVerdict::Allowed;
    const QString origin = robotsOriginOf(url);
    if (origin.isEmpty())
        return RobotsVerdict::Allowed;
    RobotsBook& b = ctx.own.robots;
    const auto it = b.known.constFind(origin);
    if (it != b.known.constEnd()) {
        if (it->allowed(pathAndQueryOf(QUrl(url))))
            return RobotsVerdict::Allowed;
        return b.unread.contains(origin) ? RobotsVerdict::Unreadable : RobotsVerdict::Refused;
    }
    if (!b.due.contains(origin)) {
        b.due.push_back(origin);
        if (b.due.size() == 1)
            askNext(ctx);
        // A URL the fetcher cannot ask for has no file: known at once.
        if (b.known.contains(origin))
            return robotsVerdict(ctx, url);
    }
    return RobotsVerdict::Waiting;
}

void robotsFetched(Ctx& ctx, const TextReply& r)
{
    RobotsBook& b = ctx.own.robots;
    if (b.due.isEmpty())
        return;
    const RobotsRules rules = rulesOf(r);
    // No file was read, yet nothing may go: the host is left alone, which is
    // not what its robots.txt says.
    if ((r.status < 200 || r.status >= 300 || r.broken) && !rules.allowed(u"/"))
        b.unread.insert(b.due.front());
    b.known.insert(b.due.front(), rules);
    b.due.pop_front();
    askNext(ctx);
    collector::robotsKnown(ctx.collector);
    if (std::exchange(b.walkWaits, false) || b.startWaits)
        ctx.p.urlTimer.armAtOnce();
}

void forgetRobots(Ctx& ctx)
{
    RobotsBook& b = ctx.own.robots;
    ctx.p.robotsFetcher.cancel();
    b = RobotsBook {};
}

} // namespace qb::crawler
