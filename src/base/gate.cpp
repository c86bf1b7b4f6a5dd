/*
 * Decides whether a URL may be requested now, must wait or is refused, from the robots.txt of its
 * origin and the delay owed to its host. The first question about an unknown origin queues it, and
 * robots.txt files are fetched one at a time from the front of that queue. Once an answer is
 * handed in, the next fetch starts and the URL can be asked about again. Asking reserves no time:
 * the caller has to report each request it sends, or the delay does not hold.
 */
#include "base/gate.h"

#include <QUrl>

namespace qb {

namespace {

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

bool allowsAll(QStringView)
{
    return true;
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

Gate::Gate(const Options& opt, TextFetcher& fetcher, qint64 robotsLimit)
    : opt_(opt)
    , fetcher_(fetcher)
    , robotsLimit_(robotsLimit)
{
}

GateVerdict Gate::ask(const QString& url, qint64 now)
{
    using Kind = GateVerdict::Kind;
    const QString origin = opt_.robots ? robotsOriginOf(url) : QString();
    if (!origin.isEmpty()) {
        const auto it = known_.constFind(origin);
        if (it == known_.constEnd()) {
            if (due_.contains(origin))
                return { Kind::Robots };
            due_.push_back(origin);
            // A longer queue means a fetch is already running, and its end will reach this origin.
            if (due_.size() == 1)
                askNextRobots(now);
            // A URL the fetcher cannot ask for has no file: known at once.
            if (!known_.contains(origin))
                return { Kind::Robots };
            // This recurses once at most, as the origin is now known.
            return ask(url, now);
        }
        // An empty judge stands for rules that could not be read. It must be caught before the
        // call below; the true tells this refusal from a forbidden path.
        if (!it->allows)
            return { Kind::Refused, 0, true };
        if (!it->allows(pathAndQueryOf(QUrl(url))))
            return { Kind::Refused };
    }
    // No host waiting out a delay: the URL's host need not be read.
    if (pace_.isEmpty())
        return { Kind::Go };
    const qint64 due = pace_.dueFor(paceHostOf(url), now);
    if (due > now)
        return { Kind::Wait, due };
    return { Kind::Go };
}

void Gate::sent(const QString& url, qint64 now)
{
    const qint64 delay = delayMsOf(opt_.delay);
    if (delay > 0)
        pace_.sent(paceHostOf(url), now, delay);
}

bool Gate::robotsFetched(const QString& origin, RobotsJudge rules, qint64 now)
{
    // An answer for an origin no longer queued, as after forgetRobots, is dropped.
    const qsizetype at = due_.indexOf(origin);
    if (at < 0)
        return false;
    known_.insert(origin, Known { std::move(rules) });
    due_.removeAt(at);
    // Only the front one has a fetch running, so removing another must not start a second.
    if (at == 0)
        askNextRobots(now);
    return true;
}

void Gate::forgetRobots()
{
    // The host delays in pace_ are kept: forgetting the rules does not shorten a wait.
    fetcher_.cancel();
    known_.clear();
    due_.clear();
}

void Gate::askNextRobots(qint64 now)
{
    while (!due_.isEmpty()) {
        const QString& origin = due_.front();
        if (fetcher_.fetch(robotsUrlOf(origin), robotsLimit_)) {
            // The read is a request to the host like any other: the delay follows it.
            sent(origin, now);
            return;
        }
        // The origin refers to the queue's front, so it is stored before the pop destroys it.
        known_.insert(origin, Known { allowsAll });
        due_.pop_front();
    }
}

} // namespace qb
