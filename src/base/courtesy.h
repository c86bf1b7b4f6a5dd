#pragma once

#include <QHash>
#include <QString>

// Courtesy to the sites: the book of when each host may be asked again, kept
// by the gate (gate.h) alone.
namespace qb {

// Why a page or file robots.txt forbids was left out, and why one of a host
// whose robots.txt could not be read was.
inline const QString kRobotsExcluded = QStringLiteral(u"robots.txt により除外");
inline const QString kRobotsUnreadable = QStringLiteral(u"robots.txt を読めないためホストを除外");

// The host a URL's requests count against: its name in lower case (ASCII
// form), whatever the scheme and port; empty for a URL without one.
QString paceHostOf(const QString& url);

// When the next request to each host may go, on the clock port's time.
class HostPace {
public:
    // The earliest time a request to host may go: now when nothing holds it back.
    qint64 dueFor(const QString& host, qint64 now) const;
    // A request to host goes at now; the next may go delayMs later. With no
    // delay the host is not even noted, so nothing waits.
    void sent(const QString& host, qint64 now, qint64 delayMs);
    // No host was ever held back (or every one was dropped).
    bool isEmpty() const { return next_.isEmpty(); }

private:
    QHash<QString, qint64> next_;
};

// The delay of the options, in milliseconds.
inline qint64 delayMsOf(int delaySeconds)
{
    return qint64(delaySeconds) * 1000;
}

} // namespace qb
