#pragma once

#include "base/state.h"

#include <QString>
#include <QStringView>

// Links whose URL does not tell a page from a file, and how the server's
// answer sorts them; the key under which a walk remembers a page it had.
namespace qb {

// A URL the crawl must ask about: its name has no extension, one of the
// script extensions (.php .cgi .asp .aspx .jsp .pl), or it has a query and
// its name no file extension (p.html?x=1, view.cgi?id=2, /?page=2).
bool isCandidateUrl(QStringView url);

// "text/html" or "application/xhtml+xml": a page, whatever the URL.
bool isPageContentType(QStringView contentType);
// The type box's entry a Content-Type stands for ("image/jpeg" -> "jpg"),
// or empty for a page's, a text's or one it does not know.
QString typeOfContentType(QStringView contentType);
// A body of this Content-Type is a file of the chosen type ("other": any
// type no named entry claims, pages and texts aside).
bool contentTypeIsType(QStringView contentType, QStringView fileType);
// "Image/JPEG; charset=x" -> "image/jpeg".
QString bareContentType(QStringView header);

// The walk fetches it as a page (the tree shows it): by its URL, or asked about
// from an anchor or a frame and not answered otherwise.
bool walksAsPage(const LinkRecord& r);
// The list shows it as a file of the type: by its URL, by its answer, or as
// an embedded candidate whose transfer's answer decides.
bool listsAsFile(const LinkRecord& r, QStringView fileType);

// The URL a walk compares: without its fragment, without ";jsessionid=..."
// and without the query parameters sid, sessionid, phpsessid and jsessionid
// (any case), so that a session's links do not make a page new.
QString visitKey(QStringView url);

} // namespace qb
