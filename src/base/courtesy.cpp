#include "base/courtesy.h"

#include <QUrl>

#include <algorithm>

namespace qb {

QString paceHostOf(const QString& url)
{
    return QUrl(url).host(QUrl::FullyEncoded).toLower();
}

qint64 HostPace::dueFor(const QString& host, qint64 now) const
{
    const auto it = next_.constFind(host);
    return it == next_.constEnd() ? now : std::max(now, *it);
}

void HostPace::sent(const QString& host, qint64 now, qint64 delayMs)
{
    if (delayMs <= 0 || host.isEmpty())
        return;
    // Hosts whose wait is over hold nothing back: drop them, so the book stays small.
    if (next_.size() > 256)
        next_.removeIf([now](QHash<QString, qint64>::iterator e) { return e.value() <= now; });
    qint64& next = next_[host];
    next = std::max(next, now + delayMs);
}

} // namespace qb
