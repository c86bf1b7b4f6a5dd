#pragma once

#include "platform/pagefetcher.h"

#include <QObject>

#include <map>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace qb {

class NetStack;

// Error codes of a failed read, in the platform's signed 32-bit form. The
// unresolved-host code is kUnresolvedHost (pagefetcher.h).
namespace fetcherr {
inline constexpr qint32 kCannotConnect = -2147012867; // 0x80072EFD: refused, unreachable, closed early
inline constexpr qint32 kTimedOut = -2147012894; // 0x80072EE2: no bytes for the transfer timeout
inline constexpr qint32 kConnectionReset = -2147012865; // 0x80072EFF: the body broke off after it began
inline constexpr qint32 kSecureFailure = -2147012739; // 0x80072F7D: TLS handshake or certificate
inline constexpr qint32 kRedirectFailed = -2147012740; // 0x80072F7C: too many or unsafe redirects
inline constexpr qint32 kWriteFailed = -2147024867; // 0x8007001D: the temporary file took no bytes
inline constexpr qint32 kDecodingFailed = -2147012721; // 0x80072F8F: a compressed body that does not decode
} // namespace fetcherr

// The page fetcher on QNetworkAccessManager. Every read goes to the server
// (no cache), follows redirects and streams its body into a fresh temporary
// file "quillbarrow-XXXXXX.htm" in the temp folder, which the receiver owns
// and deletes. A body sent gzip- or deflate-compressed (Qt asks for them) is
// decoded on the way; one that does not decode, or would decode to far more
// than it can honestly hold, fails the read. An HTTP error status still
// delivers its body as the file. A redirected read reports the URL it ended
// at (finalUrl). A body whose Content-Type is no text (an image, a video, an
// archive) is not read through: the read completes at its first bytes, cut.
//
// Reports come from the event loop, never from inside asyncRead. Progress:
// FindingResource at the start, Connecting, Redirecting per redirect,
// BeginDownload when the body begins, Downloading per block written,
// EndDownload at the end; then one completion. A failure before any body
// byte completes with an error code and no file; a failure after the body
// began reports Error first, then completes with the error code and the
// counts, without a file. A cancelled read reports nothing more. Handlers may
// start or cancel reads, also of the same kind.
class QtPageFetcher : public QObject, public PageFetcher {
    Q_OBJECT
public:
    explicit QtPageFetcher(QObject* parent = nullptr);
    // On a stack of its own (a test's); by default the program's shared one.
    explicit QtPageFetcher(NetStack& net, QObject* parent = nullptr);
    ~QtPageFetcher() override;

    bool asyncRead(const QString& url, PageRead read, int slot = 0) override;
    void cancelAsyncRead(PageRead read, int slot = 0) override;
    // Link pages: as many as HTTP/1.1 keeps connections to one host for
    // without crowding the files' (the toolkit's six per host); once a page
    // came over HTTP/2, where they are streams of one connection, more.
    int linkReadsAtOnce() const override { return http2_ ? kLinkStreamsAtOnce : kLinkReadsAtOnce; }
    static constexpr int kLinkReadsAtOnce = 4;
    static constexpr int kLinkStreamsAtOnce = 16;

    bool isReading(PageRead read, int slot = 0) const { return reads_.count({ read, slot }) != 0; }
    // A read that moves no byte for this long fails (0 = never). The default
    // lies beyond the crawl's own watchdog, which normally acts first.
    void setTransferTimeout(int ms) { timeoutMs_ = ms; }

private:
    struct Read;
    using Key = std::pair<PageRead, int>; // the kind and the slot
    Read* live(Key key, quint64 id) const;
    bool report(Key key, quint64 id, FetchStep step);
    bool reach(Key key, quint64 id, FetchStep step);
    void onReadyRead(Key key, quint64 id);
    void onFinished(Key key, quint64 id);
    void succeed(Key key, quint64 id, qint64 lastBlock);
    qint64 drain(Read& r);
    void fail(Key key, quint64 id, qint32 code);
    std::unique_ptr<Read> take(Key key);
    void discard(std::unique_ptr<Read> r, bool removeFile);
    void watch(Key key, quint64 id);
    void sendWaitingAgain(const QUrl& at);
    void sendAgain(Key key);

    QNetworkAccessManager* nam_;
    std::map<Key, std::unique_ptr<Read>> reads_;
    quint64 nextId_ = 1;
    int timeoutMs_ = 120000;
    bool http2_ = false; // the last page answered came over HTTP/2
};

} // namespace qb
