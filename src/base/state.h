#pragma once

#include "base/filejob.h"
#include "base/listrows.h"
#include "base/useragent.h"

#include <QString>

#include <cstdint>
#include <vector>

// What every subsystem shares: the link table, the tree's open node, the
// options, the state word, the switches, the list's rows and the strings all
// of them read. Plain data, owned by the roof and handed to the operations.
// What one subsystem alone keeps is in its own state: the crawl's frontier
// and its page reads are the crawler's.
namespace qb {

// The named bits of the 16-bit state word.
namespace flag {
inline constexpr std::uint16_t stopRequested = 0x0002;
inline constexpr std::uint16_t ignoreOtherSites = 0x0020;
inline constexpr std::uint16_t autoMode = 0x1000;
inline constexpr std::uint16_t resultsReady = 0x2000;
} // namespace flag

// What a link is when its URL does not say (a ".php", a query, no
// extension): the server's answer decides, by its Content-Type.
enum class LinkKind : std::uint8_t {
    ByUrl, // the URL says: a page by its end, or a file by its extension
    PageCandidate, // from an anchor or a frame: a page or a file, once asked
    FileCandidate, // embedded (an image, CSS): a file, once asked
    Page, // answered as a page
    File, // answered with a file's Content-Type (contentType)
    Dropped, // answered with neither
};

struct LinkRecord {
    QString url; // absolute URL; entry 0 is the start URL as typed
    QString title; // label, or the start page's title for entry 0
    int firstChild = 0; // first link found on this page; 0 = none
    int lastChild = 0;
    int ticked = 0; // 1 = ticked page, or found on a ticked page
    LinkKind kind = LinkKind::ByUrl;
    QString contentType {}; // the answer's, lower case without parameters, once asked
};

struct LinkTable {
    // Always one entry longer than count: the spare slot at index count.
    std::vector<LinkRecord> links = std::vector<LinkRecord>(1);
    int count = 0; // linkCount
    std::vector<int> nodeLink; // nodeLink[p] = link shown by tree node p + 1
};

// The tree node of the start page (link 0); tree nodes count from 1.
inline constexpr int kRootNode = 1;

struct Strings {
    QString siteBase;
    // The page read last: the Referer of the files stored after it.
    QString pageUrl;
    QString selectedUrl;
    QString storeFolder;
    QString savedStoreFolder;
    QString treeFolder;
    QString appFolder;
    QString settingsPath; // the settings file in use (beside the program or per user)
    QString tempFolder;
    QString linkFilePath;
    QString userAgent = kDefaultUserAgent; // optAgent, or --user-agent for a crawl without a window
    QString proxy; // optProxy: the proxy as written (host:port); empty = the system's
    QString cookieFile; // optCookies: a cookies.txt read at start; empty = none
};

struct Options {
    int level = 0; // optLevel 1..5
    int retry = 0; // optRetry 1..10
    int multi = 0; // optMulti 1..4
    int delay = 0; // optDelay 0..10: whole seconds between two requests to one host
    bool robots = false; // optRobots: robots.txt is fetched and obeyed
    bool allSizes = false; // optAllSizes: every size an image names is stored, not only its largest
    // The minimum size of a picture that is stored; 0 = no minimum.
    int minKb = 0; // optMinKB: its bytes, in KB (1024 bytes)
    int minWidth = 0; // optMinWidth: its width in pixels
    int minHeight = 0; // optMinHeight: its height in pixels
    bool operator==(const Options&) const = default;
};

// The status-bar switches: panel 3 (mode), panel 4 (tree check boxes), panel 5
// (list check boxes). automatic is the chosen mode; flag::autoMode is whether the
// running crawl walks by itself, which a ticked-pages run sets in manual mode too.
struct Switches {
    bool automatic = false;
    bool treeChecks = false;
    bool listChecks = false;
    bool operator==(const Switches&) const = default;
};

// How far a file's transfer has come: the bytes of its body so far, of the
// length its server announced (-1 = none).
struct TransferProgress {
    qint64 received = 0;
    qint64 length = -1;
};

struct Shared {
    LinkTable table;
    // Tree node drawn open ("OpenR"/"OpenG"), closed on the next click.
    int openNode = kRootNode;
    Strings str;
    Options opt;
    std::uint16_t stateFlags = 0;
    ListRows rows;
    Switches sw;
    QString fileType = QStringLiteral("jpg"); // the text of the type box

    bool has(std::uint16_t bits) const { return (stateFlags & bits) != 0; }
    void set(std::uint16_t bits) { stateFlags = static_cast<std::uint16_t>(stateFlags | bits); }
    void clear(std::uint16_t bits) { stateFlags = static_cast<std::uint16_t>(stateFlags & ~bits); }
};

// A ticked-pages run borrows the automatic bit in manual mode. When a run ends,
// is stopped or reaches the link limit, the bit follows the mode switch again.
inline void autoModeFromSwitch(Shared& s)
{
    if (s.sw.automatic)
        s.set(flag::autoMode);
    else
        s.clear(flag::autoMode);
}

// Resizes the link table so that it holds entries 0..count (the spare slot
// included), keeping every existing entry.
void growLinkTable(LinkTable& t);

// The entries of the rows from index `from` on (only the ticked ones when
// tickedOnly), each with referer as its page.
std::vector<FileJob> entriesOf(
    const ListRows& rows, std::size_t from, bool tickedOnly, const QString& referer);

} // namespace qb
