#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// What kind of URL a link is: a page the crawl walks, or a file the list
// shows; its scheme and its site folder; and what a page says of itself.
namespace qb {

// The type box's entries, in their order; "other" stands for every extension
// none of the named ones is, and the later types come after it so that the
// older entries keep their places.
inline constexpr std::array<QStringView, 13> kFileTypes = { u"jpg", u"gif", u"exe", u"mp3", u"mpg", u"avi",
    u"pdf", u"lzh", u"zip", u"other", u"png", u"webp", u"mp4" };
inline constexpr QStringView kOtherType = u"other";

QStringList fileTypeNames();

// True when the lower-cased URL ends in "/", ".htm", ".html" or ".shtml".
bool isPageUrl(QStringView url);
// The URL's path (what comes before its query or fragment) ends in one of the
// type's spellings ("jpg", ".jpeg" and ".jpe" for jpg; "webp" for webp; the
// three letters for the others), in any letter case; or the type is "other"
// and the path ends in none of the named types' spellings.
bool matchesFileType(QStringView url, QStringView fileType);
// The named type whose spelling ends the path (matchesFileType), or empty.
QStringView namedTypeOf(QStringView url);
// A URL is listed when it is not a page and matches the type; one with a "?"
// only when its path names the type (a named type, not "other").
bool isListFile(QStringView url, QStringView fileType);
// The URL without its query and fragment.
QStringView pathPartOf(QStringView url);
// The Content-Type of a named type's files ("image/jpeg"), or empty.
QStringView contentTypeOf(QStringView fileType);
// The site folder of a start URL: everything up to its last "/". Files below
// it are stored without the host and the folder.
QString siteFolderOf(QStringView url);

// Where "scheme:" ends at the start of the text: a letter, then letters,
// digits, "+", "-" or ".", then ":". The position of the ":", or -1.
qsizetype schemeEnd(QStringView text);
// The scheme is "http" or "https", in any letter case ("http:...").
bool hasWebScheme(QStringView url);
// The URL begins with "http://" or "https://", by default in any letter case.
bool isWebUrl(QStringView url, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// A URL typed without a scheme that begins with a host ("example.jp/a/",
// "127.0.0.1:8080/x.html", "localhost", "//host/a") taken as http://; any
// other text comes back as it was (trimmed of blank space).
QString withDefaultScheme(QStringView typed);

// A page that gave nothing, or whose text says "not found" in any letter case.
bool looksNotFound(QStringView pageText);
// Removes every CR and LF: typed and stored texts end up in request and file lines.
QString stripLineBreaks(QStringView text);

} // namespace qb
