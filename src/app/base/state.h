#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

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

struct Cursor {
    int curLink = 0;
    int rangeFirst = 0;
    int rangeLast = 0;
    int crawlLevel = 0;
    int linkCountAtTick = 0;
    int pageTicked = 0;
    int clickedNode = 1;
    int openNode = 1;
    int autoNode = 0;
    int pageRetryCount = 0;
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

// One socket's transfer. The response reader's progress lives here too so that
// a header or chunk split across data blocks is read the same as a whole one.
struct SocketSlot {
    QString url; // sockUrl: replaced by a Location value
    int row = 0; // sockRow: 1-based list row
    qint64 writePos = 1; // sockWritePos: 1 = nothing written yet
    qint64 length = 0; // sockLength: Content-Length, 0 = none
    int retry = 0; // sockRetry: non-zero with busy clear = retry pending
    QByteArray header; // response header collected so far
    QString tempPath; // the attempt's temporary file beside the target
    QString targetPath; // where the whole body goes
    bool chunked = false;
    qint64 chunkLeft = -1; // bytes left in the current chunk; -1 = reading a size line
    QByteArray chunkLine; // partial chunk-size line or trailer
    bool headerDone = false;
    bool bodyDone = false;
    int status = 0; // status code of the response, 0 until its status line is read
    bool hasLength = false; // a Content-Length was announced (it may be 0)
    int chunkPhase = 0; // where the chunk decoder stands (see collector/httpresponse.cpp)
};

struct Downloads {
    std::vector<QString> fileQueue;
    std::vector<int> fileQueueRow; // 1-based list rows
    std::vector<QString> tickedFiles; // per list row: its URL while ticked
    int queueCount = 0;
    int queueNext = 0;
    int runDone = 0;
    int storedTotal = 0;
    int failedCount = 0;
    int batchStartRow = 0;
    std::array<SocketSlot, kSocketCount> sock;
    QByteArray recvBuf;
    QString localPath;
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
};

// Bookkeeping of this program's own, beyond the shared variables above.
struct Runtime {
    bool scanning = false; // a page scan is yielding to the event loop
    bool closeRequested = false; // the window was closed during a scan
};

struct AppState {
    LinkTable table;
    Cursor cur;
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

// The version shown on the splash, in the version box and in link files.
inline constexpr const char* kVersion = "2.00";

// Resizes the link table so that it holds entries 0..count (the spare slot
// included), keeping every existing entry.
void growLinkTable(LinkTable& t);

} // namespace qb
