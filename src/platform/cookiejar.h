#pragma once

#include <QDateTime>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace qb {

// The stack's one jar: what a cookie file brought and what the sites set
// since, for pages, robots.txt and files alike.
class CookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookies() const { return allCookies(); }
    void replaceAll(const QList<QNetworkCookie>& cookies) { setAllCookies(cookies); }

    // The file the jar was last filled from, and its time then: read again
    // only when either changes.
    QString source;
    QDateTime sourceTime;
};

} // namespace qb
