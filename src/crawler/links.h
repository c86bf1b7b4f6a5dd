#pragma once

#include "crawler/crawler.h"
#include "crawler/scantext.h"

#include <optional>

namespace qb::crawler {

// Bounds that keep a scan linear in the page's size whatever the page: a
// longer attribute value is no link, a longer label is cut.
constexpr qsizetype kMaxValueLength = 2048;
constexpr qsizetype kMaxLabelLength = 1024;
// A label once its text's label room is spent keeps at most this much.
constexpr qsizetype kSpentLabelLength = 16;

// The absolute URL an attribute value on pageUrl points to. "http://" and
// "https://" in any case are absolute, "//" takes the page's scheme, "/" the
// page's host, and "./" and "../" never climb above the host's root. A value
// naming another scheme ("mailto:", "javascript:", ...) is no link: none.
std::optional<QString> resolveLinkUrl(QStringView pageUrl, QStringView value);

// A label's clean-up: its first CR LF becomes one space, then every run of
// spaces one space.
QString tidyLabel(QString label);

// The page a scan reads: the URL its links are resolved against, and the
// tick every link found on it takes.
struct ScannedPage {
    QString url;
    int ticked = 0;
};

// The link-table steps of a candidate. false = the statement failed (an index
// outside the table, or a count no int holds); the caller decides whether
// that is silent or ends the scan.
bool clearChildRange(Shared& s);
// Writes url into the spare slot with an empty label and the page's tick.
void writeCandidate(Shared& s, const QString& url, int ticked);
// Where a link was found: an anchor, a frame or a refresh leads to a page;
// an image, a source or CSS embeds a file.
enum class Origin { Page, Embed };
// Counts the spare slot, a page or a file of any type: the type box only
// chooses what is listed and stored, so another type lists at once. A URL
// that does not say which (isCandidateUrl) is a candidate of its origin's
// kind, which the server's answer sorts.
bool acceptCandidate(Ctx& ctx, Origin origin = Origin::Page);

struct SourceStep {
    qsizetype next = 0; // new search start: 1-based in the piece, 1 after "", 0 = value without end
    bool ok = true; // false: the candidate could not be counted; the scan must end
};

// piece begins right after "src=".
SourceStep addSourceLink(Ctx& ctx, const ScannedPage& page, const Piece& piece);
// piece begins right after "href=". Every failure in here abandons the
// candidate silently.
void addAnchorLink(Ctx& ctx, const ScannedPage& page, const Piece& piece);
// Labels and counts the candidate in the spare slot. start is an absolute
// position in piece's text (-1 = an earlier search found nothing) and is
// moved on for the caller. false = the candidate was abandoned.
bool labelAnchor(Ctx& ctx, qsizetype& start, const Piece& piece);

} // namespace qb::crawler
