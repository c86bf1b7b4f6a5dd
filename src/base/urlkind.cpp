#include "base/urlkind.h"

#include <algorithm>

namespace qb {

QStringList fileTypeNames()
{
    QStringList names;
    for (QStringView t : kFileTypes)
        names << t.toString();
    return names;
}

namespace {

// The URL's last n characters, ASCII letters lowered, when they are all ASCII:
// then lowering the whole URL would give the same tail. Not ok otherwise.
struct AsciiTail {
    // Six characters hold the longest suffix compared, ".shtml"; asciiTail must not be asked for
    // more.
    std::array<char16_t, 6> c {};
    qsizetype n = 0;
    bool ok = false;
};

AsciiTail asciiTail(QStringView url, qsizetype n)
{
    AsciiTail t;
    t.n = std::min<qsizetype>(n, url.size());
    t.ok = true;
    for (qsizetype i = 0; i < t.n; ++i) {
        char16_t ch = url[url.size() - t.n + i].unicode();
        if (ch >= 0x80) {
            t.ok = false;
            break;
        }
        if (ch >= u'A' && ch <= u'Z')
            ch = char16_t(ch + 32);
        t.c[static_cast<std::size_t>(i)] = ch;
    }
    return t;
}

bool tailIs(const AsciiTail& t, QStringView suffix)
{
    // The length test comes first: without it a URL shorter than the suffix would put the pointer
    // before the array.
    return suffix.size() <= t.n && QStringView(t.c.data() + t.n - suffix.size(), suffix.size()) == suffix;
}

} // namespace

// Both run for every link of a page: the common, ASCII case allocates nothing.
bool isPageUrl(QStringView url)
{
    const AsciiTail t = asciiTail(url, 6);
    if (t.ok)
        return tailIs(t, u"/") || tailIs(t, u".htm") || tailIs(t, u".html") || tailIs(t, u".shtml");
    const QString u = url.toString().toLower();
    return u.endsWith(u'/') || u.endsWith(u".htm") || u.endsWith(u".html") || u.endsWith(u".shtml");
}

namespace {

struct TypeSpelling {
    QStringView type;
    std::array<QStringView, 3> tails; // empty = no more
    QStringView contentType;
};

// The older types are matched by their last three letters, as they always were;
// a longer or other spelling needs its dot.
constexpr std::array<TypeSpelling, 12> kSpellings = { {
    { u"gif", { u"gif" }, u"image/gif" },
    { u"jpg", { u"jpg", u".jpeg", u".jpe" }, u"image/jpeg" },
    { u"exe", { u"exe" }, u"application/x-msdownload" },
    { u"mp3", { u"mp3" }, u"audio/mpeg" },
    { u"mpg", { u"mpg" }, u"video/mpeg" },
    { u"avi", { u"avi" }, u"video/x-msvideo" },
    { u"pdf", { u"pdf" }, u"application/pdf" },
    { u"lzh", { u"lzh" }, u"application/x-lzh-compressed" },
    { u"zip", { u"zip" }, u"application/zip" },
    { u"png", { u"png" }, u"image/png" },
    { u"webp", { u"webp" }, u"image/webp" },
    { u"mp4", { u"mp4" }, u"video/mp4" },
} };

} // namespace

QStringView pathPartOf(QStringView url)
{
    const qsizetype q = url.indexOf(u'?');
    const qsizetype f = url.indexOf(u'#');
    const qsizetype cut = q < 0 ? f : f < 0 ? q : std::min(q, f);
    return cut < 0 ? url : url.first(cut);
}

QStringView namedTypeOf(QStringView url)
{
    const QStringView path = pathPartOf(url);
    const AsciiTail t = asciiTail(path, 5);
    const QString lowered = t.ok ? QString() : path.right(5).toString().toLower();
    for (const TypeSpelling& sp : kSpellings)
        for (const QStringView tail : sp.tails)
            if (!tail.isEmpty() && (t.ok ? tailIs(t, tail) : lowered.endsWith(tail)))
                return sp.type;
    return {};
}

bool matchesFileType(QStringView url, QStringView fileType)
{
    const QStringView named = namedTypeOf(url);
    return fileType == kOtherType ? named.isEmpty() : named == fileType;
}

bool isListFile(QStringView url, QStringView fileType)
{
    if (isPageUrl(url) || !matchesFileType(url, fileType))
        return false;
    return !url.contains(u'?') || fileType != kOtherType;
}

QStringView contentTypeOf(QStringView fileType)
{
    for (const TypeSpelling& sp : kSpellings)
        if (sp.type == fileType)
            return sp.contentType;
    return {};
}

QString siteFolderOf(QStringView url)
{
    // Without a "/" lastIndexOf gives -1, so first(0) yields an empty folder.
    return url.first(url.lastIndexOf(u'/') + 1).toString();
}

qsizetype schemeEnd(QStringView text)
{
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (text.isEmpty() || !letter(text.front().unicode()))
        return -1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A host with a port passes too: "localhost:80" gives 9.
        if (c == u':')
            return i;
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return -1;
    }
    return -1;
}

bool hasWebScheme(QStringView url)
{
    return url.startsWith(u"http:", Qt::CaseInsensitive) || url.startsWith(u"https:", Qt::CaseInsensitive);
}

bool isWebUrl(QStringView url, Qt::CaseSensitivity cs)
{
    return url.startsWith(u"http://", cs) || url.startsWith(u"https://", cs);
}

namespace {

// A host name (with a dot, or "localhost"), an IPv4 address or a bracketed
// IPv6 one, then an optional ":port" of digits.
bool isHostAndPort(QStringView authority)
{
    QStringView host = authority;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 2)
            return false;
        const QStringView rest = authority.sliced(close + 1);
        host = authority.first(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return false;
        authority = rest.isEmpty() ? QStringView() : rest;
    } else if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
        host = authority.first(colon);
        authority = authority.sliced(colon);
    } else {
        authority = {};
    }
    if (!authority.isEmpty()) {
        const QStringView port = authority.sliced(1);
        if (port.isEmpty() || port.size() > 5
            || !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
    }
    if (host.startsWith(u'['))
        return std::all_of(host.begin() + 1, host.end() - 1, [](QChar c) {
            return c.isDigit() || c == u':' || c == u'.' || (c.toLower() >= u'a' && c.toLower() <= u'f');
        });
    if (host.isEmpty() || host.startsWith(u'.') || host.startsWith(u'-'))
        return false;
    const bool nameChars = std::all_of(host.begin(), host.end(),
        [](QChar c) { return c.unicode() > 0x7F || c.isLetterOrNumber() || c == u'-' || c == u'.'; });
    return nameChars && (host.contains(u'.') || host.compare(u"localhost", Qt::CaseInsensitive) == 0);
}

} // namespace

QString withDefaultScheme(QStringView typed)
{
    const QStringView t = typed.trimmed();
    if (t.contains(u"://") && !t.startsWith(u"//"))
        return t.toString();
    const QStringView rest = t.startsWith(u"//") ? t.sliced(2) : t;
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#')
        ++end;
    if (!isHostAndPort(rest.first(end)))
        return t.toString();
    return QStringLiteral("http://") + rest.toString();
}

bool looksNotFound(QStringView pageText)
{
    return pageText.isEmpty() || pageText.contains(u"not found", Qt::CaseInsensitive);
}

QString stripLineBreaks(QStringView text)
{
    QString t = text.toString();
    t.remove(u'\r');
    t.remove(u'\n');
    return t;
}

} // namespace qb
