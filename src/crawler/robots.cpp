#include "crawler/robots.h"

#include "base/hexdigit.h"
#include "base/spacetab.h"

#include <QString>

namespace qb::crawler {

namespace {

bool isUnreserved(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

void appendEscape(QByteArray& out, int c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[(c >> 4) & 15];
    out += kHex[c & 15];
}

// One spelling for every way of writing the same octets. In a path "*" and
// "$" are plain characters, so they are encoded; in a rule they are patterns,
// except a "$" before the end.
QByteArray alike(QByteArrayView in, bool path)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        const int hi = i + 2 < in.size() ? hexValue(static_cast<unsigned char>(in[i + 1])) : -1;
        const int lo = hi >= 0 ? hexValue(static_cast<unsigned char>(in[i + 2])) : -1;
        if (c == '%' && lo >= 0) {
            const int v = hi * 16 + lo;
            if (isUnreserved(v))
                out += char(v);
            else
                appendEscape(out, v);
            i += 2;
        } else if (c <= 0x20 || c >= 0x7F || (path && c == '*')
            || (c == '$' && (path || i + 1 < in.size()))) {
            appendEscape(out, c);
        } else {
            out += char(c);
        }
    }
    return out;
}

bool equalsCi(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && QByteArrayView(a).compare(b, Qt::CaseInsensitive) == 0;
}

// The product token at the start of a User-agent value: letters, "-" and "_".
QByteArrayView productToken(QByteArrayView v)
{
    qsizetype n = 0;
    while (n < v.size()
        && ((v[n] >= 'a' && v[n] <= 'z') || (v[n] >= 'A' && v[n] <= 'Z') || v[n] == '-' || v[n] == '_'))
        ++n;
    return v.first(n);
}

// The line at the start of body, without its comment; body moves past it.
QByteArrayView nextLine(QByteArrayView& body)
{
    qsizetype end = 0;
    while (end < body.size() && body[end] != '\n' && body[end] != '\r')
        ++end;
    QByteArrayView line = body.first(end);
    body = body.sliced(end < body.size() ? end + 1 : end);
    const qsizetype hash = line.indexOf('#');
    return hash < 0 ? line : line.first(hash);
}

// "key: value", trimmed; false for a line without a colon.
bool keyAndValue(QByteArrayView line, QByteArrayView& key, QByteArrayView& value)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return false;
    key = trimSpaceOrTab(line.first(colon));
    value = trimSpaceOrTab(line.sliced(colon + 1));
    return true;
}

// Whether pattern ("*" any run, a final "$" the end) matches path from its start.
bool matches(QByteArrayView pattern, QByteArrayView path)
{
    const bool anchored = pattern.endsWith('$');
    if (anchored)
        pattern.chop(1);
    qsizetype star = pattern.indexOf('*');
    if (star < 0)
        return anchored ? path == pattern : path.startsWith(pattern);
    if (!path.startsWith(pattern.first(star)))
        return false;
    qsizetype at = star;
    for (;;) {
        pattern = pattern.sliced(star + 1);
        star = pattern.indexOf('*');
        if (star < 0)
            break;
        // Between two stars the leftmost place is the best: it leaves the most.
        const qsizetype hit = path.indexOf(pattern.first(star), at);
        if (hit < 0)
            return false;
        at = hit + star;
    }
    if (!anchored)
        return path.indexOf(pattern, at) >= 0;
    return path.size() - at >= pattern.size() && path.endsWith(pattern);
}

// The part of a body that is read: at most kMaxRobotsBytes, whole lines only, no BOM.
QByteArrayView readable(QByteArrayView body)
{
    if (body.size() > kMaxRobotsBytes) {
        body = body.first(kMaxRobotsBytes);
        const qsizetype nl = std::max(body.lastIndexOf('\n'), body.lastIndexOf('\r'));
        body = body.first(nl + 1);
    }
    return body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body;
}

} // namespace

RobotsRules RobotsRules::parse(QByteArrayView body, QByteArrayView agent)
{
    body = readable(body);

    std::vector<Rule> ours;
    std::vector<Rule> star;
    bool oursNamed = false;
    bool forUs = false; // the group being read names us
    bool forAll = false; // it names "*"
    bool inRules = false; // it has had a rule: the next User-agent line starts a new group
    while (!body.isEmpty()) {
        QByteArrayView key;
        QByteArrayView value;
        if (!keyAndValue(nextLine(body), key, value))
            continue;
        if (equalsCi(key, "user-agent")) {
            if (inRules)
                forUs = forAll = inRules = false;
            const QByteArrayView token = productToken(value);
            if (!token.isEmpty() && equalsCi(token, agent))
                forUs = oursNamed = true;
            else if (token.isEmpty() && value.startsWith('*'))
                forAll = true;
        } else if (const bool allow = equalsCi(key, "allow"); allow || equalsCi(key, "disallow")) {
            inRules = true;
            if (value.isEmpty())
                continue; // "Disallow:" with nothing forbids nothing
            const Rule rule { alike(value, false), allow };
            if (forUs && ours.size() < kMaxRobotsRules)
                ours.push_back(rule);
            if (forAll && star.size() < kMaxRobotsRules)
                star.push_back(rule);
        }
    }
    RobotsRules r;
    r.rules_ = oursNamed ? std::move(ours) : std::move(star);
    for (Rule& rule : r.rules_)
        if (!rule.pattern.startsWith('/') && !rule.pattern.startsWith('*'))
            rule.pattern.prepend('/');
    return r;
}

bool RobotsRules::allowed(QStringView pathAndQuery) const
{
    QStringView p = pathAndQuery;
    if (const qsizetype hash = p.indexOf(u'#'); hash >= 0)
        p = p.first(hash);
    QByteArray path = alike(p.toUtf8(), true);
    if (!path.startsWith('/'))
        path.prepend('/');
    if (path == "/robots.txt")
        return true;
    qsizetype best = -1;
    bool allow = true;
    for (const Rule& rule : rules_) {
        const qsizetype len = rule.pattern.size();
        // A longer match wins; of two as long, Allow.
        if (len < best || (len == best && allow) || !matches(rule.pattern, path))
            continue;
        allow = rule.allow;
        best = len;
    }
    return allow;
}

} // namespace qb::crawler
