#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// What kind of URL a link is: a page the crawl walks, or a file the list
// shows; its scheme and its site folder; and what a page says of itself.
namespace qb {

// The type box's entries, in their order; the last one stands for every other extension.
inline constexpr std::array<QStringView, 10> kFileTypes
    = { u"jpg", u"gif", u"exe", u"mp3", u"mpg", u"avi", u"pdf", u"lzh", u"zip", u"other" };
inline constexpr QStringView kOtherType = kFileTypes.back();

QStringList fileTypeNames();

// True when the lower-cased URL ends in "/", ".htm", ".html" or ".shtml".
bool isPageUrl(QStringView url);
// The last three characters of the lower-cased URL equal the type, or the type
// is "other" and they are none of the nine named types.
bool matchesFileType(QStringView url, QStringView fileType);
// A URL is listed when it holds no "?", is not a page and matches the type.
bool isListFile(QStringView url, QStringView fileType);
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
