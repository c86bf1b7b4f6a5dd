#pragma once

#include "base/state.h"
#include "crawler/scantext.h"

#include <QSet>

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
    bool startPage = false; // the start page: its scan takes the head's title
};

// Where a scan collects the page's links: a table of their own, from index
// 0, with the spare slot at count. Nothing shared is written while a page is read.
struct ScanSink {
    LinkTable table;
    bool autoMode = false; // pages keep an empty label in an automatic walk
    // The smaller sizes of the page's images, which are not taken when only
    // the largest size of each is stored.
    QSet<QString> smallerSizes;
};

// Writes url into the spare slot with an empty label and the page's tick.
void writeCandidate(ScanSink& sink, const QString& url, int ticked);
// Where a link was found: an anchor, a frame or a refresh leads to a page;
// an image, a source or CSS embeds a file.
enum class Origin { Page, Embed };
// Counts the spare slot, a page or a file of any type: the type box only
// chooses what is listed and stored, so another type lists at once. A URL
// that does not say which (isCandidateUrl) is a candidate of its origin's
// kind, which the server's answer sorts. false = a count no int holds; the
// scan ends.
bool acceptCandidate(ScanSink& sink, Origin origin = Origin::Page);

struct SourceStep {
    qsizetype next = 0; // new search start: 1-based in the piece, 1 after "", 0 = value without end
    bool ok = true; // false: the candidate could not be counted; the scan must end
};

// piece begins right after "src=".
SourceStep addSourceLink(ScanSink& sink, const ScannedPage& page, const Piece& piece);
// piece begins right after "href=". Every failure in here abandons the
// candidate silently.
void addAnchorLink(ScanSink& sink, const ScannedPage& page, const Piece& piece);
// Labels and counts the candidate in the spare slot. start is an absolute
// position in piece's text (-1 = an earlier search found nothing) and is
// moved on for the caller. false = the candidate was abandoned.
bool labelAnchor(ScanSink& sink, qsizetype& start, const Piece& piece);

} // namespace qb::crawler
