/*
 * Judges by spelling alone whether a value reads as a file's address. looksLikeUrl first drops
 * values with refused characters, then lets a scheme decide by itself, and only without one looks
 * at the path's shape.
 */
#include "crawler/scanurllike.h"

#include "base/urlkind.h"

#include <algorithm>

namespace qb::crawler {

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// The first test covers the space and all control characters below it; non-ASCII letters pass.
bool refused(QChar ch)
{
    const char16_t c = ch.unicode();
    return c <= 0x20 || c == 0x7F || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'{'
        || c == u'}' || c == u'\\' || c == u'|' || c == u'^' || c == u'`';
}

// The scheme before a ":" that comes ahead of any "/", "?" or "#"; empty if none.
QStringView schemeOf(QStringView v)
{
    // "img/a:b.png" has no scheme, since the "/" comes before the ":".
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        if (c == u':')
            return v.first(i);
        if (c == u'/' || c == u'?' || c == u'#')
            break;
    }
    return {};
}

// A file extension: after the last ".", 1 to 8 letters and digits, a letter among them.
bool endsInExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name that only starts with a dot, such as ".png", has no extension.
    if (dot <= 0)
        return false;
    const QStringView ext = name.sliced(dot + 1);
    return !ext.isEmpty() && ext.size() <= 8
        && std::all_of(ext.begin(), ext.end(), [](QChar c) { return isAsciiAlnum(c.unicode()); })
        && std::any_of(ext.begin(), ext.end(), [](QChar c) { return isAsciiLetter(c.unicode()); });
}

} // namespace

bool looksLikeUrl(QStringView v)
{
    v = v.trimmed();
    if (v.isEmpty() || v.front() == u'#' || std::any_of(v.begin(), v.end(), refused))
        return false;
    const QStringView scheme = schemeOf(v);
    if (!scheme.isEmpty())
        return isWebUrl(v) && v.size() > scheme.size() + 3;
    // schemeOf returns empty for a leading ":" too, so that case is refused here.
    if (v.front() == u':')
        return false;
    // The query and fragment are cut off first, so "x?f=a.jpg" is judged as "x" and fails.
    const auto stop = std::find_if(v.begin(), v.end(), [](QChar c) { return c == u'?' || c == u'#'; });
    const QStringView path = v.first(stop - v.begin());
    return path.contains(u'/') || endsInExtension(path);
}

} // namespace qb::crawler
