#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFile;

// The program's whole shared state: plain data, owned by the main window and
// handed to the operations. Nothing here has behaviour beyond trivial helpers.
namespace qb {

// The named bits of the 16-bit state word.
namespace flag {
inline constexpr std::uint16_t stopRequested = 0x0002;
inline constexpr std::uint16_t retryPending = 0x0004;
inline constexpr std::uint16_t ignoreOtherSites = 0x0020;
inline constexpr std::uint16_t socket3Busy = 0x0040;
inline constexpr std::uint16_t socket2Busy = 0x0080;
inline constexpr std::uint16_t socket1Busy = 0x0100;
inline constexpr std::uint16_t socket0Busy = 0x0200;
inline constexpr std::uint16_t linkFetchBusy = 0x0400;
inline constexpr std::uint16_t rootFetchBusy = 0x0800;
inline constexpr std::uint16_t autoMode = 0x1000;
inline constexpr std::uint16_t resultsReady = 0x2000;
inline constexpr std::uint16_t skipLink = 0x4000;
inline constexpr std::uint16_t rangeOpen = 0x8000;

// Busy bit of socket k (0..3): 0x0200 for socket 0 down to 0x0040 for socket 3.
constexpr std::uint16_t socketBusy(int k)
{
    return static_cast<std::uint16_t>(0x0200 >> k);
}
} // namespace flag

inline constexpr int kSocketCount = 4;

struct LinkRecord {
    QString url; // absolute URL; entry 0 is the start URL as typed
    QString title; // label, or the start page's title for entry 0
    int firstChild = 0; // first link found on this page; 0 = none
    int lastChild = 0;
    int ticked = 0; // 1 = ticked page, or found on a ticked page
};

struct LinkTable {
    // Always one entry longer than count: the spare slot at index count.
    std::vector<LinkRecord> links = std::vector<LinkRecord>(1);
    int count = 0; // linkCount
    std::vector<int> nodeLink; // nodeLink[p] = link shown by tree node p + 1
};

// The tree node of the start page (link 0); tree nodes count from 1.
inline constexpr int kRootNode = 1;

// Where the crawl stands. The crawl walks the table breadth-first: a range is
// the run of links found since the previous range opened (one link level), and
// curLink steps through it one link per crawl tick.
struct Cursor {
    // The link the crawl tick decides about (skip, list again or fetch); in
    // manual mode the clicked page, whose children the views show.
    int curLink = 0;
    // First link of the range that opens next: curLink + 1 when it opened.
    int rangeFirst = 0;
    // Last link of the open range (linkCount - 1 when it opened); 0 at crawl start.
    int rangeLast = 0;
    // 1 once the start page is done; each exhausted range adds 1; the automatic
    // crawl ends when it reaches optLevel + 1. Kept in link files.
    int crawlLevel = 0;
    // linkCount when the current tick began: equal after the step = the page gave no link.
    int linkCountAtTick = 0;
    // Tick value given to every link found on the page being scanned.
    int pageTicked = 0;
    // Tree node clicked last; the node a manual fetch shows its progress on. 1 at crawl start.
    int clickedNode = kRootNode;
    // Tree node drawn open ("OpenR"/"OpenG"), closed on the next click.
    int openNode = kRootNode;
    // Automatic crawl: the tree node that shows curLink (kept when none does); 0 = none.
    int autoNode = 0;
    // Retries made so far for the link page being fetched.
    int pageRetryCount = 0;
};

// The crawl's own bookkeeping of one walk (an automatic crawl or a ticked-pages run).
struct Walk {
    // URLs of the pages this walk has fetched or listed again, exactly as
    // written: a later link to one of them is a duplicate and is skipped.
    QSet<QString> visited;
    // The list as the crawl last handed it to storing (rows and last URL): a
    // step that leaves it so has nothing to store and needs no batch.
    int rowsBatched = -1;
    QString lastRowBatched;
    // A crawl asked for while a page was being scanned; it starts once the scan has ended.
    std::optional<QString> pendingStart;
};

struct Strings {
    QString siteBase;
    QString pageUrl;
    QString pageText;
    QString selectedUrl;
    QString storeFolder;
    QString savedStoreFolder;
    QString treeFolder;
    QString appFolder;
    QString settingsPath; // the settings file in use (beside the program or per user)
    QString tempFolder;
    QString linkFilePath;
};

struct Options {
    int level = 0; // optLevel 1..5
    int retry = 0; // optRetry 1..10
    int multi = 0; // optMulti 1..4
};

// Where a response reader stands.
enum class ReadPhase {
    Head, // collecting the status line and header
    Length, // body framed by a Content-Length
    UntilClose, // body that only the server's close ends
    ChunkSize, // reading a chunk-size line
    ChunkData, // inside a chunk
    ChunkEnd, // the line break after a chunk's data
    Trailer, // trailer lines after the last chunk
    Done, // the body is whole
    Dead, // a verdict other than Complete was given
};

// The progress of one HTTP response, fed in data blocks of any size, so that a
// header or a chunk split anywhere reads the same as a whole one.
struct ResponseReader {
    ReadPhase phase = ReadPhase::Head;
    QByteArray header; // header bytes collected so far
    int status = 0; // status code, 0 until the header is whole
    qint64 length = -1; // announced Content-Length; -1 = none
    qint64 received = 0; // body bytes handed out so far
    qint64 chunkLeft = 0; // bytes left in the current chunk
    QByteArray chunkLine; // partial chunk-size line or trailer line
    // The body's end is known from its framing and neither side said "close":
    // once the body is whole the connection may carry the next request.
    bool reusable = false;
    int retryAfterSec = -1; // a 429 or 503's Retry-After in seconds; -1 = none
};

// The connection a socket holds open, when it holds one.
struct Connection {
    bool open = false; // connected (or connecting) and not closed by either side
    bool tls = false;
    QString host;
    quint16 port = 0;
    int requests = 0; // requests sent on it so far
};

// One socket's transfer: the file it carries and the attempt in progress.
struct SocketSlot {
    QString entryUrl; // the queue entry this socket carries, as listed
    QString url; // sockUrl: the URL being requested; a Location value replaces it
    int row = 0; // sockRow: 1-based list row of the entry
    int retry = 0; // sockRetry: non-zero with busy clear = retry pending
    qint64 retryDueMs = 0; // a pending retry waits until this monotonic time
    bool counted = true; // its completion counts in this batch's runDone
    ResponseReader reader;
    QString targetPath; // where the whole body goes
    // The attempt's file beside the target, open from its first body byte:
    // appended to, renamed onto targetPath when the body is whole, removed otherwise.
    std::shared_ptr<QFile> file;
    Connection conn;
    bool answered = false; // a byte of this attempt's answer has arrived
    bool resent = false; // this attempt was already sent again after a stale connection
    QByteArray sniff; // the body's first bytes, held until their kind is known
};

// A storing batch and the run it belongs to.
struct Downloads {
    std::vector<QString> fileQueue; // URLs of the batch, in hand-out order
    std::vector<int> fileQueueRow; // each entry's 1-based list row
    std::vector<QString> tickedFiles; // per list row: its URL while ticked
    int queueCount = 0; // entries in the batch
    int queueNext = 0; // 1-based position of the next entry to hand out; queueCount + 1 = all out
    int runDone = 0; // files stored in this batch
    int storedTotal = 0; // files stored since the store command or the crawl began
    int failedCount = 0; // files given up since the crawl began
    int batchStartRow = 0; // automatic mode: the list row where the next batch begins
    int batchTotal = 0; // the M of the "N/M" texts: rows (automatic) or entries (manual) of the batch
    QString batchLastUrl; // automatic mode: the URL of the last row of the previous batch
    QSet<QString> seenUrls; // URLs of the entries handed out or passed over so far in this batch
    // Why a listed file was given up, by its URL, for its row's tooltip; a new attempt drops it.
    QHash<QString, QString> failReasons;
    bool batchOpen = false; // a batch has been queued and not yet closed
    std::array<SocketSlot, kSocketCount> sock;
    qint64 retryTimerDue = 0; // the monotonic time the dispatch timer was armed for
    bool dispatching = false; // a dispatch pass is running
    bool dispatchAgain = false; // something ended during that pass: run it once more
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

struct Views {
    QString fileType = QStringLiteral("jpg"); // the text of the type box
    int listSortToggle = 0;
    int savedNodeCount = 0;
    // What the open pop-up menu's open commands address; empty = nothing on disk.
    QString menuFile;
    QString menuFolder;
};

// Bookkeeping of this program's own, beyond the shared variables above.
struct Runtime {
    bool scanning = false; // a page scan is yielding to the event loop
    bool closeRequested = false; // the window was closed during a scan
};

struct AppState {
    LinkTable table;
    Cursor cur;
    Walk walk;
    Strings str;
    Options opt;
    std::uint16_t stateFlags = 0;
    Downloads dl;
    Switches sw;
    Views views;
    Runtime run;

    bool has(std::uint16_t bits) const { return (stateFlags & bits) != 0; }
    void set(std::uint16_t bits) { stateFlags = static_cast<std::uint16_t>(stateFlags | bits); }
    void clear(std::uint16_t bits) { stateFlags = static_cast<std::uint16_t>(stateFlags & ~bits); }
    bool anySocketBusy() const
    {
        return has(flag::socket0Busy | flag::socket1Busy | flag::socket2Busy | flag::socket3Busy);
    }
};

// A ticked-pages run borrows the automatic bit in manual mode. When a run ends,
// is stopped or reaches the link limit, the bit follows the mode switch again.
inline void autoModeFromSwitch(AppState& s)
{
    if (s.sw.automatic)
        s.set(flag::autoMode);
    else
        s.clear(flag::autoMode);
}

// The version shown on the splash, in the version box and in link files.
inline constexpr const char* kVersion = "2.00";

// Resizes the link table so that it holds entries 0..count (the spare slot
// included), keeping every existing entry.
void growLinkTable(LinkTable& t);

} // namespace qb
