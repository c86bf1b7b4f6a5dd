/*
 * Sorts links into pages and files from two kinds of evidence, the shape of a URL and the
 * Content-Type of an answer, and builds the key by which visited URLs are compared. walksAsPage
 * and listsAsFile go by the kind recorded on the link and use the URL rules only for ByUrl. The
 * Content-Type functions first reduce their input with bareContentType, so a full header and a
 * bare type give the same answer. Nothing here keeps state between calls.
 */
#include "base/linkkind.h"

#include "base/urlkind.h"

#include <QStringList>

#include <array>
#include <utility>

namespace qb {

namespace {

constexpr std::array<QStringView, 6> kScriptExtensions = { u"php", u"cgi", u"asp", u"aspx", u"jsp", u"pl" };
constexpr std::array<QStringView, 3> kPageExtensions = { u"htm", u"html", u"shtml" };

// The named entries and the Content-Types that stand for them.
constexpr std::array<std::pair<QStringView, QStringView>, 19> kContentTypes = { {
    { u"image/jpeg", u"jpg" },
    { u"image/jpg", u"jpg" },
    { u"image/pjpeg", u"jpg" },
    { u"image/gif", u"gif" },
    { u"image/png", u"png" },
    { u"image/webp", u"webp" },
    { u"video/mp4", u"mp4" },
    { u"application/x-msdownload", u"exe" },
    { u"application/vnd.microsoft.portable-executable", u"exe" },
    { u"audio/mpeg", u"mp3" },
    { u"audio/mp3", u"mp3" },
    { u"video/mpeg", u"mpg" },
    { u"video/x-msvideo", u"avi" },
    { u"video/avi", u"avi" },
    { u"application/pdf", u"pdf" },
    { u"application/x-lzh-compressed", u"lzh" },
    { u"application/x-lha", u"lzh" },
    { u"application/zip", u"zip" },
    { u"application/x-zip-compressed", u"zip" },
} };

bool inList(QStringView word, auto const& list)
{
    for (QStringView w : list)
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Where the path begins: after "scheme://host"; the text's end when it has no path.
qsizetype pathStart(QStringView url)
{
    const qsizetype authority = url.indexOf(u"://");
    if (authority < 0)
        return 0;
    const qsizetype from = authority + 3;
    for (qsizetype i = from; i < url.size(); ++i)
        if (url[i] == u'/' || url[i] == u'?' || url[i] == u'#')
            return i;
    return url.size();
}

bool isSessionName(QStringView name)
{
    return name.compare(u"sid", Qt::CaseInsensitive) == 0
        || name.compare(u"sessionid", Qt::CaseInsensitive) == 0
        || name.compare(u"phpsessid", Qt::CaseInsensitive) == 0
        || name.compare(u"jsessionid", Qt::CaseInsensitive) == 0;
}

} // namespace

bool isCandidateUrl(QStringView url)
{
    const qsizetype start = pathStart(url);
    qsizetype end = url.size();
    // The fragment is cut before the query is looked for, because a "?" after "#" belongs to the
    // fragment: "/a#b?c" has no query.
    const qsizetype hash = url.indexOf(u'#', start);
    if (hash >= 0)
        end = hash;
    const qsizetype query = url.first(end).indexOf(u'?', start);
    if (query >= 0)
        end = query;
    QStringView path = url.sliced(start, end - start);
    const qsizetype param = path.indexOf(u';');
    if (param >= 0)
        path = path.first(param);
    // Without a slash lastIndexOf gives -1, so the name starts at 0 and is the whole path.
    const QStringView name = path.sliced(path.lastIndexOf(u'/') + 1);
    // A plain "dir/" ends here as false: its path is not empty and it has neither query nor
    // parameter.
    if (name.isEmpty())
        return query >= 0 || param >= 0 || path.isEmpty(); // "dir/?page=2", "http://host"
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return true;
    const QStringView ext = name.sliced(dot + 1);
    if (inList(ext, kScriptExtensions))
        return true;
    // "/a/p.html?x=1" gives the name "p.html" and the extension "html", and its query makes it a
    // candidate. Plain "p.html" is none, and neither is "photo.jpg?x=1", whose extension is in
    // neither list.
    return inList(ext, kPageExtensions) && (query >= 0 || param >= 0 || hash >= 0);
}

QString bareContentType(QStringView header)
{
    const qsizetype semi = header.indexOf(u';');
    return (semi >= 0 ? header.first(semi) : header).trimmed().toString().toLower();
}

bool isPageContentType(QStringView contentType)
{
    const QString t = bareContentType(contentType);
    return t == u"text/html" || t == u"application/xhtml+xml";
}

QString typeOfContentType(QStringView contentType)
{
    // The lower-cased type can be compared exactly because the table's entries are lower case too.
    const QString t = bareContentType(contentType);
    for (const auto& [mime, type] : kContentTypes)
        if (t == mime)
            return type.toString();
    return {};
}

bool contentTypeIsType(QStringView contentType, QStringView fileType)
{
    const QString t = bareContentType(contentType);
    // An answer without a type matches no file type, not even "other".
    if (t.isEmpty() || isPageContentType(t))
        return false;
    if (fileType != kOtherType)
        return typeOfContentType(t) == fileType;
    // "other" takes what no named entry of the box claims, texts and scripts aside.
    const QString named = typeOfContentType(t);
    // A type the table knows still counts as "other" when fileTypeNames() does not hold its name.
    if (!named.isEmpty() && fileTypeNames().contains(named))
        return false;
    return !t.startsWith(u"text/") && t != u"application/javascript" && t != u"application/json";
}

// For every kind named here except ByUrl, at most one of walksAsPage and listsAsFile is true;
// Dropped gets false from both.
bool walksAsPage(const LinkRecord& r)
{
    switch (r.kind) {
    case LinkKind::ByUrl:
        return isPageUrl(r.url);
    case LinkKind::PageCandidate:
    case LinkKind::Page:
        return true;
    case LinkKind::FileCandidate:
    case LinkKind::File:
    case LinkKind::Dropped:
        return false;
    }
    return false;
}

bool listsAsFile(const LinkRecord& r, QStringView fileType)
{
    switch (r.kind) {
    case LinkKind::ByUrl:
        return isListFile(r.url, fileType);
    case LinkKind::File:
        // The recorded answer decides, not the URL: "get.php" answered with "image/png" is listed
        // under "png".
        return contentTypeIsType(r.contentType, fileType);
    case LinkKind::FileCandidate:
        return true; // the transfer's answer tells whether it is one
    case LinkKind::PageCandidate:
    case LinkKind::Page:
    case LinkKind::Dropped:
        return false;
    }
    return false;
}

QString visitKey(QStringView url)
{
    QStringView rest = url;
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0)
        rest = rest.first(hash);
    const qsizetype q = rest.indexOf(u'?');
    QStringView path = q >= 0 ? rest.first(q) : rest;
    const QStringView query = q >= 0 ? rest.sliced(q + 1) : QStringView();

    QString key;
    key.reserve(rest.size());
    const qsizetype js = path.indexOf(u";jsessionid=", 0, Qt::CaseInsensitive);
    if (js >= 0) {
        key += path.first(js);
        // Another path parameter after the session's stays.
        const qsizetype next = path.indexOf(u';', js + 1);
        // The search starts one past the session's own ";", which it would otherwise find again.
        if (next >= 0)
            key += path.sliced(next);
    } else {
        key += path;
    }
    if (q < 0)
        return key;

    QStringList kept;
    for (const QStringView part : query.tokenize(u'&')) {
        const qsizetype eq = part.indexOf(u'=');
        // The whole name must match: "sid" without a value is dropped, "user_sid=1" stays.
        if (!isSessionName(eq >= 0 ? part.first(eq) : part))
            kept << part.toString();
    }
    // When only session parameters were there, the "?" goes too, so "p?sid=1" and "p" share a key.
    if (!kept.isEmpty())
        key += u'?' + kept.join(u'&');
    return key;
}

} // namespace qb
