#include "platform/qtpagefetcher.h"

#include "platform/netstack.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

namespace qb {

namespace {

constexpr int kMaxRedirects = 10;
constexpr qint64 kReadBuffer = 256 * 1024; // the reply holds no more than this unread
constexpr qint64 kBlock = 16 * 1024;
// After a connection went away: the moment it has to close before a read it
// left waiting is sent again.
constexpr int kAfterGoAwayMs = 500;
// A read over HTTPS with no head after this is sent again, so many times at most.
constexpr int kNoHeadMs = 4000;
constexpr int kNoHeadResends = 3;

bool requestable(const QUrl& u)
{
    if (!u.isValid() || u.isRelative() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// The server answered with an error status: the transfer itself worked and
// the body is the page (a browser shows it too).
bool statusOnly(QNetworkReply::NetworkError e)
{
    // The comparisons rely on Qt numbering its content errors and its server errors in separate
    // blocks. Status 404 falls in the first range and 503 in the last, while Qt reports 400 as
    // ProtocolInvalidOperationError, which lies in neither.
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || e == QNetworkReply::ProtocolInvalidOperationError
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

qint32 codeFor(QNetworkReply::NetworkError e, bool bodyBegun)
{
    switch (e) {
    case QNetworkReply::HostNotFoundError:
        return kUnresolvedHost;
    case QNetworkReply::TimeoutError:
    // Only the timeout can arrive here this way, since discard disconnects a reply before it
    // aborts it.
    case QNetworkReply::OperationCanceledError: // what the transfer timeout raises
        return fetcherr::kTimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return fetcherr::kSecureFailure;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return fetcherr::kRedirectFailed;
    default:
        return bodyBegun ? fetcherr::kConnectionReset : fetcherr::kCannotConnect;
    }
}

// A body no page can be: pictures, sound, video, archives and programs.
bool noText(const QString& contentType)
{
    const QString t = contentType.section(u';', 0, 0).trimmed().toLower();
    if (t.startsWith(u"image/") || t.startsWith(u"audio/") || t.startsWith(u"video/"))
        return true;
    return t.startsWith(u"application/") && !t.contains(u"xml") && !t.contains(u"json")
        && !t.contains(u"javascript");
}

} // namespace

struct QtPageFetcher::Read {
    quint64 id = 0;
    QString url; // as asked for
    QNetworkReply* reply = nullptr;
    std::unique_ptr<QTemporaryFile> file;
    qint64 expected = 0;
    qint64 received = 0;
    FetchStep stage = FetchStep::Error; // the last of the first three stages reported
    int sentAgain = 0; // sent again for want of a head (a connection going away)

    void readLength()
    {
        const QVariant v = reply->header(QNetworkRequest::ContentLengthHeader);
        // A missing or negative length becomes 0, which receivers take as "none announced".
        expected = v.isValid() ? qMax<qint64>(0, v.toLongLong()) : 0;
    }
};

QtPageFetcher::QtPageFetcher(QObject* parent)
    : QtPageFetcher(NetStack::shared(), parent)
{
}

QtPageFetcher::QtPageFetcher(NetStack& net, QObject* parent)
    : QObject(parent)
    , nam_(&net.manager())
{
    // A read the stack left waiting on a connection that went away is sent
    // again, once that connection had a moment to close.
    connect(&net, &NetStack::connectionWentAway, this, [this](const QUrl& at) {
        QTimer::singleShot(kAfterGoAwayMs, this, [this, at] { sendWaitingAgain(at); });
    });
}

void QtPageFetcher::sendWaitingAgain(const QUrl& at)
{
    const auto origin = [](const QUrl& u) {
        const QString scheme = u.scheme().toLower();
        return scheme + u.host().toLower() + QString::number(u.port(scheme == u"https" ? 443 : 80));
    };
    for (auto& [key, r] : reads_)
        if (origin(r->reply->url()) == origin(at))
            sendAgain(key);
}

// Sends a read that has no head yet again, the old request let go.
void QtPageFetcher::sendAgain(Key key)
{
    const auto it = reads_.find(key);
    if (it == reads_.end())
        return;
    Read* r = it->second.get();
    {
        QNetworkReply* old = r->reply;
        if (old->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        const QNetworkRequest req = old->request();
        disconnect(old, nullptr, this, nullptr);
        // Let go: an abort could race an error the stack is about to give it.
        connect(old, &QNetworkReply::finished, old, &QObject::deleteLater);
        QTimer::singleShot(kAfterGoAwayMs, old, [old] {
            if (old->isRunning())
                old->abort();
            else
                old->deleteLater();
        });
        r->reply = nam_->get(req);
        r->reply->setReadBufferSize(kReadBuffer);
        watch(key, r->id);
    }
}

QtPageFetcher::~QtPageFetcher()
{
    // take shrinks the map on each pass, which ends the loop, and the unfinished files are deleted
    // along the way.
    while (!reads_.empty())
        discard(take(reads_.begin()->first), true);
}

bool QtPageFetcher::asyncRead(const QString& url, PageRead read, int slot)
{
    const Key key { read, slot };
    const QUrl u(url);
    if (!requestable(u))
        return false;
    cancelAsyncRead(read, slot);

    auto file
        = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quillbarrow-XXXXXX.htm"));
    file->setAutoRemove(false);
    if (!file->open())
        return false;

    QNetworkRequest req(u);
    if (!userAgent.isEmpty())
        req.setRawHeader("User-Agent", userAgent);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(kMaxRedirects);
    req.setTransferTimeout(timeoutMs_);

    auto r = std::make_unique<Read>();
    const quint64 id = nextId_++;
    r->id = id;
    r->url = url;
    r->file = std::move(file);
    r->reply = nam_->get(req);
    r->reply->setReadBufferSize(kReadBuffer);
    reads_[key] = std::move(r);
    watch(key, id);
    QTimer::singleShot(0, this, [this, key, id] { reach(key, id, FetchStep::FindingResource); });
    return true;
}

void QtPageFetcher::watch(Key key, quint64 id)
{
    QNetworkReply* reply = reads_.at(key)->reply;
    // Over HTTPS the stack may leave a request waiting for ever on an HTTP/2
    // connection the server ended without refusing it: a read with no head
    // after a while goes again, a few times at most.
    if (reply->url().scheme() == u"https")
        QTimer::singleShot(kNoHeadMs, this, [this, key, id] {
            Read* r = live(key, id);
            if (r && r->sentAgain < kNoHeadResends) {
                ++r->sentAgain;
                sendAgain(key);
            }
        });
    connect(reply, &QNetworkReply::socketStartedConnecting, this,
        [this, key, id] { reach(key, id, FetchStep::Connecting); });
    connect(reply, &QNetworkReply::redirected, this, [this, key, id] {
        if (reach(key, id, FetchStep::Connecting))
            report(key, id, FetchStep::Redirecting);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, key, id] { onReadyRead(key, id); });
    connect(reply, &QNetworkReply::finished, this, [this, key, id] { onFinished(key, id); });
}

void QtPageFetcher::cancelAsyncRead(PageRead read, int slot)
{
    if (auto r = take({ read, slot }))
        discard(std::move(r), true);
}

QtPageFetcher::Read* QtPageFetcher::live(Key key, quint64 id) const
{
    const auto it = reads_.find(key);
    return it != reads_.end() && it->second->id == id ? it->second.get() : nullptr;
}

// Sends one progress report; false when a handler ended the read meanwhile.
bool QtPageFetcher::report(Key key, quint64 id, FetchStep step)
{
    const Read* r = live(key, id);
    if (!r)
        return false;
    FetchReport rep;
    rep.read = key.first;
    rep.slot = key.second;
    rep.url = r->url;
    rep.expected = r->expected;
    rep.received = r->received;
    rep.step = step;
    if (const auto cb = onProgress)
        cb(rep);
    return live(key, id) != nullptr;
}

// Reports the stages up to step that have not been reported yet, so their
// order holds even where Qt skips one (a reused connection).
bool QtPageFetcher::reach(Key key, quint64 id, FetchStep step)
{
    const auto before = [](FetchStep a, FetchStep b) { return static_cast<int>(a) < static_cast<int>(b); };
    for (FetchStep s : { FetchStep::FindingResource, FetchStep::Connecting, FetchStep::BeginDownload }) {
        Read* r = live(key, id);
        if (!r)
            return false;
        if (before(step, s))
            break;
        if (before(r->stage, s)) {
            r->stage = s;
            if (!report(key, id, s))
                return false;
        }
    }
    return live(key, id) != nullptr;
}

// Moves what the reply holds into the file; -1 when the file takes no more.
qint64 QtPageFetcher::drain(Read& r)
{
    // With 40000 bytes waiting, the loop writes 16384, 16384 and 7232 and returns 40000. A read
    // error ends it like an empty buffer; onFinished judges the reply's error separately.
    char buf[kBlock];
    qint64 total = 0;
    for (;;) {
        const qint64 n = r.reply->read(buf, kBlock);
        if (n <= 0)
            return total;
        if (r.file->write(buf, n) != n)
            return -1;
        r.received += n;
        total += n;
    }
}

void QtPageFetcher::onReadyRead(Key key, quint64 id)
{
    Read* r = live(key, id);
    if (!r)
        return;
    r->readLength();
    if (!reach(key, id, FetchStep::BeginDownload))
        return;
    r = live(key, id);
    const qint64 n = drain(*r);
    if (n < 0)
        fail(key, id, fetcherr::kWriteFailed);
    else if (noText(r->reply->header(QNetworkRequest::ContentTypeHeader).toString()))
        succeed(key, id, n);
    else if (n > 0)
        report(key, id, FetchStep::Downloading);
}

void QtPageFetcher::onFinished(Key key, quint64 id)
{
    Read* r = live(key, id);
    if (!r)
        return;
    const QNetworkReply::NetworkError e = r->reply->error();
    if (e == QNetworkReply::NoError)
        http2_ = r->reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    const int status = r->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); // 0: no answer
    // Under a status that says the page is there, a content error is a body
    // that did not decode: no page.
    if (e == QNetworkReply::UnknownContentError && status > 0 && status < 400) {
        fail(key, id, fetcherr::kDecodingFailed);
        return;
    }
    if (e != QNetworkReply::NoError && !(status > 0 && statusOnly(e))) {
        fail(key, id, codeFor(e, r->received > 0));
        return;
    }
    r->readLength();
    const qint64 n = drain(*r);
    if (n < 0) {
        fail(key, id, fetcherr::kWriteFailed);
        return;
    }
    succeed(key, id, n);
}

// The body is in the file (or, cut, its first bytes): the read completes.
void QtPageFetcher::succeed(Key key, quint64 id, qint64 lastBlock)
{
    Read* r = live(key, id);
    if (!r)
        return;
    if (!r->file->flush()) {
        fail(key, id, fetcherr::kWriteFailed);
        return;
    }
    r->file->close();
    const qint64 n = lastBlock;
    if (!reach(key, id, FetchStep::BeginDownload))
        return;
    if (n > 0 && !report(key, id, FetchStep::Downloading))
        return;
    if (!report(key, id, FetchStep::EndDownload))
        return;

    std::unique_ptr<Read> done = take(key);
    FetchReport rep;
    rep.read = key.first;
    rep.slot = key.second;
    rep.url = done->url;
    rep.filePath = done->file->fileName();
    // Relative links on the page mean the place it was finally served from.
    if (done->reply->url() != done->reply->request().url())
        rep.finalUrl = done->reply->url().toString();
    rep.expected = done->expected;
    rep.received = done->received;
    rep.status = done->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    rep.contentType = done->reply->header(QNetworkRequest::ContentTypeHeader).toString();
    rep.cut = !done->reply->isFinished();
    rep.step = FetchStep::EndDownload;
    discard(std::move(done), false);
    if (const auto cb = onComplete)
        cb(rep);
}

void QtPageFetcher::fail(Key key, quint64 id, qint32 code)
{
    const Read* r = live(key, id);
    if (!r)
        return;
    // Once the body has begun, the failure is an error of the transfer.
    if (r->received > 0 && !report(key, id, FetchStep::Error))
        return;
    std::unique_ptr<Read> done = take(key);
    FetchReport rep;
    rep.read = key.first;
    rep.slot = key.second;
    rep.url = done->url;
    rep.errorCode = code;
    rep.expected = done->expected;
    rep.received = done->received;
    rep.step = FetchStep::Error;
    discard(std::move(done), true);
    if (const auto cb = onComplete)
        cb(rep);
}

std::unique_ptr<QtPageFetcher::Read> QtPageFetcher::take(Key key)
{
    const auto it = reads_.find(key);
    if (it == reads_.end())
        return nullptr;
    std::unique_ptr<Read> r = std::move(it->second);
    reads_.erase(it);
    return r;
}

void QtPageFetcher::discard(std::unique_ptr<Read> r, bool removeFile)
{
    // Silence the reply first: abort() finishes it on the spot.
    disconnect(r->reply, nullptr, this, nullptr);
    r->reply->abort();
    // We may be inside a signal of this reply, so it is deleted only from the event loop.
    r->reply->deleteLater();
    if (removeFile) {
        r->file->close();
        r->file->remove();
    }
}

} // namespace qb
