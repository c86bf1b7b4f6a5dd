#include "collector/httprequest.h"

#include "base/urlkind.h"

#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace qb::collector {

namespace {

// Leading and trailing spaces and control characters are no part of a URL.
QString stripped(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s[from].unicode() <= 0x20)
        ++from;
    while (to > from && s[to - 1].unicode() <= 0x20)
        --to;
    return s.mid(from, to - from);
}

// Refuses ASCII delimiters and control characters. Letters outside ASCII pass, because
// parseFileUrl converts them with toAce afterwards.
bool validHostChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20 || u == 0x7f)
        return false;
    return !QStringView(u"/?#@[]\\%<>\"^`{|}").contains(c);
}

// RFC 3986 5.2.4, on a path that begins with "/".
QString removeDotSegments(const QString& path)
{
    // out works as a stack of the levels kept so far. The split puts an empty piece before the
    // leading "/", hence the start at 1: "/a/b/../c" pushes a and b, drops b, pushes c and gives
    // "/a/c".
    QStringList out;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& p = parts[i];
        const bool last = i == parts.size() - 1;
        if (p == QLatin1String(".")) {
            // A closing "." or ".." names a folder, so an empty last piece keeps the slash:
            // "/a/b/.." becomes "/a/", not "/a".
            if (last)
                out << QString();
        } else if (p == QLatin1String("..")) {
            // A ".." at the root has nothing to remove and is dropped, so "/../x" gives "/x".
            if (!out.isEmpty())
                out.removeLast();
            if (last)
                out << QString();
        } else {
            out << p;
        }
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

QString locationText(const QByteArray& raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(raw);
    // The decoder runs when its result is converted to a QString, so the error flag can only be
    // read after that line.
    if (utf8.hasError())
        text = QString::fromLatin1(raw); // a server that sent bytes of another code page
    return stripped(stripLineBreaks(text));
}

} // namespace

// Cuts the text from left to right: scheme, authority, then path and query. Any part that does not
// fit ends in nullopt, so a returned FileUrl has a non-empty host, a port from 1 to 65535 and a
// target that begins with "/".
std::optional<FileUrl> parseFileUrl(const QString& input)
{
    const QString url = stripped(stripLineBreaks(input));
    const qsizetype colon = schemeEnd(url);
    if (colon < 0 || url.mid(colon, 3) != QLatin1String("://"))
        return std::nullopt;
    FileUrl u;
    const QString scheme = url.left(colon).toLower();
    if (scheme == QLatin1String("https")) {
        u.tls = true;
        u.port = 443;
    } else if (scheme != QLatin1String("http")) {
        return std::nullopt;
    }
    const qsizetype from = colon + 3;
    qsizetype end = from;
    while (end < url.size() && !QStringView(u"/?#").contains(url[end]))
        ++end;
    QString authority = url.mid(from, end - from);
    // The last "@" counts, so a password that contains one does not leak into the host.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1); // credentials are not sent
    QString host = authority;
    QString portText;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        // "[::1]:8080" gives the host "::1" and the port text "8080". After the bracket only a
        // colon or the end of the authority may follow.
        host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return std::nullopt;
        portText = after.mid(1);
        for (const QChar c : host)
            if (!c.isDigit() && !QStringView(u"abcdefABCDEF:.").contains(c))
                return std::nullopt;
    } else {
        const qsizetype pc = authority.indexOf(QLatin1Char(':'));
        if (pc >= 0) {
            host = authority.left(pc);
            portText = authority.mid(pc + 1);
        }
        for (const QChar c : host)
            if (!validHostChar(c) || c == QLatin1Char(':'))
                return std::nullopt;
    }
    if (host.isEmpty())
        return std::nullopt;
    // An empty port, as in "host:", keeps the scheme's default.
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // toUInt alone would also accept a leading plus sign, and portText is copied into the Host
        // header below, so each character must be a digit.
        if (!ok || port == 0 || port > 65535 || !std::all_of(portText.begin(), portText.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return std::nullopt;
        u.port = static_cast<quint16>(port);
    }
    // Only names go through toAce; an address in brackets is not a domain name.
    const bool bracketed = authority.startsWith(QLatin1Char('['));
    if (!bracketed) {
        const QByteArray ace = QUrl::toAce(host);
        if (ace.isEmpty())
            return std::nullopt;
        host = QString::fromLatin1(ace);
    }
    u.host = host;
    u.hostLine = (bracketed ? "[" + host.toLatin1() + "]" : host.toLatin1())
        + (portText.isEmpty() ? QByteArray() : ":" + portText.toLatin1());

    QString rest = url.mid(end);
    // The fragment must go before encoding, since encodeForRequest lets "#" through.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash); // a fragment never leaves the client
    if (!rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    u.target = encodeForRequest(rest);
    return u;
}

// Works byte by byte on the UTF-8 form, so one character can give several escapes: U+3042 becomes
// "%E3%81%82". A "%" is left alone, which keeps escapes already in the URL from being encoded
// twice.
QByteArray encodeForRequest(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed; they would
        // miss the 0x7f test and index hex out of range.
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r' || b == '\n')
            continue;
        if (b <= 0x20 || b >= 0x7f) {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xf];
        } else {
            out += ch;
        }
    }
    return out;
}

QString requestUrl(const FileUrl& url)
{
    return QString::fromLatin1((url.tls ? "https://" : "http://") + url.hostLine + url.target);
}

QList<std::pair<QByteArray, QByteArray>> requestHeaders(
    const QString& referer, const QByteArray& agent, const std::optional<RangeAsk>& range)
{
    const auto oneLine
        = [](QByteArray v) { return v.replace('\r', QByteArray()).replace('\n', QByteArray()); };
    QList<std::pair<QByteArray, QByteArray>> h;
    h.push_back({ "Accept",
        "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*" });
    h.push_back({ "Referer", encodeForRequest(referer) });
    h.push_back({ "Accept-Language", "ja" });
    // Identity, so that what lands on disk is the file itself; set here, it
    // also keeps the stack from decoding a body by itself.
    h.push_back({ "Accept-Encoding", "identity" });
    // The agent was checked where it was read; a line break still never starts a header.
    h.push_back({ "User-Agent", oneLine(agent) });
    if (range && range->from > 0 && !range->validator.isEmpty()) {
        h.push_back({ "Range", "bytes=" + QByteArray::number(range->from) + "-" });
        h.push_back({ "If-Range", oneLine(range->validator) });
    }
    return h;
}

// Tries the forms of a reference from most to least complete: with a scheme, "//host", fragment
// only, query only, then a path. The order matters, as "//host/x" also begins with "/" and would
// otherwise be taken for a path.
QString resolveLocation(const QString& requestedUrl, const QByteArray& location)
{
    const QString loc = locationText(location);
    if (loc.isEmpty())
        return {};
    // Any scheme is returned as it stands; parseFileUrl is what turns down those other than http
    // and https.
    if (schemeEnd(loc) >= 0)
        return loc;
    const QString base = stripped(stripLineBreaks(requestedUrl));
    const qsizetype colon = schemeEnd(base);
    const QString scheme = colon >= 0 ? base.left(colon) : QStringLiteral("http");
    if (loc.startsWith(QLatin1String("//")))
        return scheme + QLatin1Char(':') + loc;

    // The requested URL in parts: origin, path, query.
    const qsizetype authFrom = colon >= 0 && base.mid(colon, 3) == QLatin1String("://") ? colon + 3 : 0;
    qsizetype pathFrom = authFrom;
    while (pathFrom < base.size() && !QStringView(u"/?#").contains(base[pathFrom]))
        ++pathFrom;
    const QString origin = base.left(pathFrom);
    QString rest = base.mid(pathFrom);
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    QString path = q >= 0 ? rest.left(q) : rest;
    if (path.isEmpty())
        path = QStringLiteral("/");

    // Still the same resource, so the requested URL comes back with its query and without either
    // fragment.
    if (loc.startsWith(QLatin1Char('#')))
        return origin + rest;
    if (loc.startsWith(QLatin1Char('?')))
        return origin + path + loc;
    // Query and fragment are set aside first, so that dots inside them survive: against "/a/b/d",
    // "../c?x=../y" gives "/a/c?x=../y".
    qsizetype tail = 0;
    while (tail < loc.size() && loc[tail] != QLatin1Char('?') && loc[tail] != QLatin1Char('#'))
        ++tail;
    QString refPath = loc.left(tail);
    const QString refTail = loc.mid(tail);
    // A relative path replaces what follows the last slash of the requested path. That path is at
    // least "/" by now, so a slash is there to be found.
    if (!refPath.startsWith(QLatin1Char('/')))
        refPath = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + refPath;
    return origin + removeDotSegments(refPath) + refTail;
}

} // namespace qb::collector
