#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>

// The cookies.txt a browser exports (the Netscape format curl -b and wget
// --load-cookies read): one cookie a line, seven fields split by tabs
// (domain, sub-domains TRUE/FALSE, path, secure TRUE/FALSE, expiry in
// seconds since 1970 with 0 for the session, name, value); "#" begins a
// comment, except "#HttpOnly_" before a domain.
namespace qb::cookiestxt {

// A line that was not taken, and why (its number counts from 1).
struct BadLine {
    int line = 0;
    QString why;
    bool operator==(const BadLine&) const = default;
};

struct Contents {
    QList<QNetworkCookie> cookies; // in file order; a domain for sub-domains begins with "."
    QList<BadLine> bad;
    int expired = 0; // good lines past their expiry, left out
};

// The largest file read (a browser's export is far smaller).
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Every line read on its own: a bad one is named and left out, the rest are taken.
Contents read(const QByteArray& bytes, const QDateTime& now = QDateTime::currentDateTimeUtc());

// The cookies in the same format, those past their expiry left out; what
// would not read back the same (a tab or a line break in a field) too.
QByteArray write(
    const QList<QNetworkCookie>& cookies, const QDateTime& now = QDateTime::currentDateTimeUtc());

// One text for the bad lines of file: how many, the first few by number and why.
QString complaint(const QString& file, const QList<BadLine>& bad);

} // namespace qb::cookiestxt
