#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace qb {

// The reads the crawl makes: one of each kind at a time in each slot.
enum class PageRead {
    Start, // the start page
    Link, // a page a link of the table points to
    Sheet, // a style sheet a page links
};

// Where a read stands, in the order its progress reports come.
enum class FetchStep {
    Error, // the body broke off; the completion follows
    FindingResource,
    Connecting,
    Redirecting,
    BeginDownload,
    Downloading,
    EndDownload,
};

// What the page fetcher reports about one read.
struct FetchReport {
    PageRead read = PageRead::Start;
    int slot = 0; // the slot it was asked for in
    QString url; // the URL the read was asked for
    QString filePath; // on success: the downloaded file
    QString finalUrl; // on success after a redirect: where the page came from; else empty
    std::optional<qint32> errorCode; // on failure: an error code
    qint64 expected = 0; // byte count announced by the server (0 = none)
    qint64 received = 0; // bytes received
    int status = 0; // on success: the HTTP status of the last answer
    QString contentType; // on success: the answer's Content-Type header, as sent
    // On success: the body was not read through, being no text (an image, an
    // archive): what the Content-Type says is all the crawl needs of it.
    bool cut = false;
    FetchStep step = FetchStep::Error;

    // The value "cannot be read" when the read left neither a file nor a code.
    bool hasValue() const { return !filePath.isEmpty() || errorCode.has_value(); }
};

// A host name that cannot be resolved (0x80072EE7 as a signed 32-bit value).
inline constexpr qint32 kUnresolvedHost = -2147012889;

// Downloads a URL into a temporary file, always from the server.
class PageFetcher {
public:
    virtual ~PageFetcher() = default;
    // Starts the read, ending one of the same kind in the same slot first.
    // Returns false when the URL cannot be requested at all; nothing is
    // reported then. Reads in other slots go on side by side.
    virtual bool asyncRead(const QString& url, PageRead read, int slot = 0) = 0;
    // Cancels that read; a read that is not outstanding is ignored. A
    // cancelled read reports nothing more.
    virtual void cancelAsyncRead(PageRead read, int slot = 0) = 0;
    // How many link pages may be read at once, each in a slot of its own.
    virtual int linkReadsAtOnce() const { return 1; }

    // The User-Agent of the reads begun from now on; empty: the platform's own.
    QByteArray userAgent;
    std::function<void(const FetchReport&)> onProgress;
    std::function<void(const FetchReport&)> onComplete;
};

} // namespace qb
