/*
 * Turns the bytes of a cookie file into cookies, and cookies back into such bytes. Reading goes
 * line by line through one parser, which gives a cookie, a reason for refusing the line, or a mark
 * that it has expired, so one bad line costs its neighbours nothing. Writing puts out the same
 * seven fields and passes over cookies that are expired or would break the line format. Nothing is
 * kept between calls: expiry is measured against the time the caller passes in. The complaint is a
 * separate step, made from the bad lines that reading collected.
 */
#include "base/cookiestxt.h"

#include <QDir>

#include <limits>

namespace qb::cookiestxt {

namespace {

constexpr int kFields = 7;
constexpr int kNamed = 3; // bad lines named by number in a complaint
const QByteArray kHttpOnly = "#HttpOnly_";

std::optional<bool> truth(const QByteArray& field)
{
    // Case does not matter: "true" passes as TRUE. Any other word gives nullopt, so the parser can
    // tell a wrong field from a plain FALSE.
    const QByteArray f = field.toUpper();
    if (f == "TRUE")
        return true;
    if (f == "FALSE")
        return false;
    return std::nullopt;
}

bool hasControl(const QByteArray& bytes)
{
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // controls and refuse UTF-8 text.
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool domainByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == ':'
        || c == '[' || c == ']';
}

// The host a cookie belongs to, lower case and without its leading dots;
// empty when it is none (a space, a byte beyond ASCII, nothing left).
QByteArray domainOf(QByteArray d)
{
    // Lower case comes first because domainByte knows no capitals.
    d = d.toLower();
    while (d.startsWith('.'))
        d.remove(0, 1);
    for (const char c : d)
        if (!domainByte(c))
            return {};
    return d;
}

// Seconds since 1970: a whole number, a fraction after it ignored; 0 or
// less, the session's. nullopt when it is no number.
std::optional<qint64> expiryOf(const QByteArray& field)
{
    QByteArray whole = field;
    // "1700000000.5" gives 1700000000 and "12.x" gives nullopt. ".5" fails too, since nothing is
    // left before the dot.
    if (const qsizetype dot = whole.indexOf('.'); dot >= 0) {
        const QByteArray fraction = whole.mid(dot + 1);
        for (const char c : fraction)
            if (c < '0' || c > '9')
                return std::nullopt;
        whole.truncate(dot);
    }
    bool ok = false;
    const qint64 v = whole.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Far beyond any date a cookie needs, yet safe to turn into one.
    constexpr qint64 kLatest = 253402300799; // 9999-12-31
    // Only numbers that fit 64 bits get this far and are capped; a longer one has already failed
    // as no number.
    return std::min(v, kLatest);
}

// With neither a cookie nor a why, the line was well formed but expired.
struct Line {
    std::optional<QNetworkCookie> cookie;
    QString why; // when no cookie
};

Line readLine(QByteArray line, const QDateTime& now, bool* expired)
{
    bool httpOnly = false;
    if (line.startsWith(kHttpOnly)) {
        httpOnly = true;
        line.remove(0, kHttpOnly.size());
    }
    // split keeps empty fields, so a line that ends in its sixth tab already has seven; only one
    // without that tab has six.
    QList<QByteArray> f = line.split('\t');
    if (f.size() == kFields - 1)
        f.append(QByteArray()); // a cookie without a value
    if (f.size() != kFields)
        return { std::nullopt, QStringLiteral(u"タブで区切った 7 つの項目ではありません") };
    const QByteArray host = domainOf(f[0].trimmed());
    if (host.isEmpty())
        return { std::nullopt, QStringLiteral(u"ドメインが正しくありません") };
    const auto subdomains = truth(f[1].trimmed());
    const auto secure = truth(f[3].trimmed());
    if (!subdomains || !secure)
        return { std::nullopt, QStringLiteral(u"TRUE か FALSE のはずの項目が違います") };
    const QByteArray path = f[2].trimmed();
    if (!path.startsWith('/') || hasControl(path))
        return { std::nullopt, QStringLiteral(u"パスが / で始まっていません") };
    const auto expiry = expiryOf(f[4].trimmed());
    if (!expiry)
        return { std::nullopt, QStringLiteral(u"有効期限が数字ではありません") };
    // Name and value are taken untrimmed, unlike the fields before them: spaces around a value
    // belong to it, while a space in a name refuses the line.
    const QByteArray& name = f[5];
    const QByteArray& value = f[6];
    if (name.isEmpty() || hasControl(name) || name.contains(';') || name.contains('=') || name.contains(' '))
        return { std::nullopt, QStringLiteral(u"名前が正しくありません") };
    if (hasControl(value) || value.contains(';'))
        return { std::nullopt, QStringLiteral(u"値に使えない文字があります") };

    QNetworkCookie c(name, value);
    // The flag decides, not the dot in the file: ".example.com" with FALSE becomes "example.com",
    // and "example.com" with TRUE becomes ".example.com".
    c.setDomain(QString::fromLatin1(*subdomains ? '.' + host : host));
    c.setPath(QString::fromUtf8(path));
    c.setSecure(*secure);
    c.setHttpOnly(httpOnly);
    // Without an expiration date the cookie stays a session cookie, which is what 0 or less asks
    // for.
    if (*expiry > 0) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(*expiry, Qt::UTC);
        if (at <= now) {
            *expired = true;
            return {};
        }
        c.setExpirationDate(at);
    }
    return { c, {} };
}

bool writable(const QByteArray& field)
{
    return !field.contains('\t') && !field.contains('\r') && !field.contains('\n');
}

} // namespace

Contents read(const QByteArray& bytes, const QDateTime& now)
{
    Contents out;
    QByteArray all = bytes;
    // A UTF-8 byte order mark would hide the "#" of a first comment line, which would then be read
    // as a bad cookie line.
    if (all.startsWith("\xEF\xBB\xBF"))
        all.remove(0, 3);
    const QList<QByteArray> lines = all.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // A carriage return left from a CRLF ending would sit in the last field and refuse it as a
        // control character.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || (line.startsWith('#') && !line.startsWith(kHttpOnly)))
            continue;
        bool expired = false;
        const Line got = readLine(line, now, &expired);
        // Skipped lines count too, so the number matches what an editor shows.
        const int number = static_cast<int>(std::min<qsizetype>(i + 1, std::numeric_limits<int>::max()));
        if (got.cookie)
            out.cookies.append(*got.cookie);
        else if (expired)
            ++out.expired;
        else
            out.bad.append({ number, got.why });
    }
    return out;
}

QByteArray write(const QList<QNetworkCookie>& cookies, const QDateTime& now)
{
    QByteArray out = "# Netscape HTTP Cookie File\n";
    for (const QNetworkCookie& c : cookies) {
        // A session cookie has no valid expiration date to compare, so that test comes first.
        if (!c.isSessionCookie() && c.expirationDate() <= now)
            continue;
        const QByteArray domain = c.domain().toLatin1();
        const QByteArray path = c.path().isEmpty() ? QByteArray("/") : c.path().toUtf8();
        // domainOf serves only as a test here; the domain is written as the cookie holds it.
        if (domainOf(domain).isEmpty() || c.name().isEmpty() || !writable(c.name()) || !writable(c.value())
            || !writable(path))
            continue;
        if (c.isHttpOnly())
            out += kHttpOnly;
        // The sub-domains flag is read off the leading dot, which is where reading put it.
        out += domain + '\t' + (domain.startsWith('.') ? "TRUE" : "FALSE") + '\t' + path + '\t'
            + (c.isSecure() ? "TRUE" : "FALSE") + '\t'
            + QByteArray::number(c.isSessionCookie() ? 0 : c.expirationDate().toSecsSinceEpoch()) + '\t'
            + c.name() + '\t' + c.value() + '\n';
    }
    return out;
}

QString complaint(const QString& file, const QList<BadLine>& bad)
{
    QString text = QStringLiteral(u"Cookie ファイルの %1 行を読めなかったため使いません: %2")
                       .arg(bad.size())
                       .arg(QDir::toNativeSeparators(file));
    // With five bad lines, three are named and the closing line counts the other 2.
    for (qsizetype i = 0; i < bad.size() && i < kNamed; ++i)
        text += QStringLiteral(u"\n%1 行目: %2").arg(bad[i].line).arg(bad[i].why);
    if (bad.size() > kNamed)
        text += QStringLiteral(u"\nほか %1 行").arg(bad.size() - kNamed);
    return text;
}

} // namespace qb::cookiestxt
