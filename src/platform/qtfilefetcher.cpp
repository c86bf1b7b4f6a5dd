#include "platform/qtfilefetcher.h"

#include "platform/netstack.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace qb {

namespace {

// What a reply may hold unread: large pieces keep a big file at the wire's
// speed, and a bound keeps many replies in flight within memory.
constexpr qint64 kReplyBuffer = 1024 * 1024;

// How long a released request may wait for the stack's own end before it
// is ended for good: those the stack refuses end within a few milliseconds,
// those it leaves waiting never do, and each holds its buffers meanwhile.
constexpr int kReleasedGraceMs = 250;

// The server answered with an error status: the transfer itself worked.
bool statusOnly(QNetworkReply::NetworkError e)
{
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || e == QNetworkReply::ProtocolInvalidOperationError
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError)
        || e == QNetworkReply::ProxyAuthenticationRequiredError;
}

} // namespace

QtFileFetcher::QtFileFetcher(QObject* parent)
    : QtFileFetcher(NetStack::shared(), parent)
{
}

QtFileFetcher::QtFileFetcher(NetStack& net, QObject* parent)
    : QObject(parent)
    , nam_(&net.manager())
{
}

void QtFileFetcher::loadTls()
{
    (void)QSslSocket::supportsSsl();
}

QtFileFetcher::~QtFileFetcher()
{
    while (!reqs_.empty())
        abort(reqs_.begin()->first);
}

quint64 QtFileFetcher::start(const FileAsk& ask)
{
    const quint64 id = nextId_++;
    reqs_[id].ask = ask;
    send(id);
    return id;
}

void QtFileFetcher::send(quint64 id)
{
    Req& r = reqs_.at(id);
    const QUrl url = QUrl::fromEncoded(r.ask.url.toUtf8(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, id] { endNow(id, FileEnd::Unreachable); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    for (const auto& [name, value] : r.ask.headers)
        req.setRawHeader(name, value);
    QNetworkReply* reply = nam_->get(req);
    reply->setReadBufferSize(kReplyBuffer);
    r.reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id] { tellHead(id); });
    connect(reply, &QNetworkReply::readyRead, this, [this, id] {
        tellHead(id);
        const auto it = reqs_.find(id);
        if (it != reqs_.end() && it->second.reply && it->second.reply->bytesAvailable() > 0 && onData)
            onData(id);
    });
    // The end is told from the event loop: the stack may be in the middle of
    // ending other streams of the connection, and the answer to this end may
    // abort them.
    connect(reply, &QNetworkReply::finished, this, [this, id] {
        QMetaObject::invokeMethod(
            this, [this, id] { finish(id); }, Qt::QueuedConnection);
    });
}

void QtFileFetcher::tellHead(quint64 id)
{
    const auto it = reqs_.find(id);
    if (it == reqs_.end() || it->second.headTold || !it->second.reply)
        return;
    QNetworkReply* reply = it->second.reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    it->second.headTold = true;
    FileHead h;
    h.status = status.toInt();
    h.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        h.headers.push_back({ name, value });
    h.http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    if (onHead)
        onHead(id, h);
}

void QtFileFetcher::finish(quint64 id)
{
    const auto it = reqs_.find(id);
    if (it == reqs_.end() || !it->second.reply)
        return;
    QNetworkReply* reply = it->second.reply;
    if (reply->error() == QNetworkReply::NoError || statusOnly(reply->error()))
        tellHead(id);
    if (!reqs_.count(id))
        return; // aborted from the head's handler
    if (reply->bytesAvailable() > 0 && onData) {
        onData(id);
        if (!reqs_.count(id))
            return;
    }
    const bool head = reqs_.at(id).headTold;
    FileEnd end = FileEnd::Unreachable;
    if (head)
        end = reply->error() == QNetworkReply::NoError || statusOnly(reply->error()) ? FileEnd::Done
                                                                                     : FileEnd::Cut;
    else if (NetStack::refusedStream(*reply))
        end = FileEnd::Refused;
    endNow(id, end);
}

void QtFileFetcher::endNow(quint64 id, FileEnd end)
{
    const auto it = reqs_.find(id);
    if (it == reqs_.end())
        return;
    QNetworkReply* reply = it->second.reply;
    if (reply)
        disconnect(reply, nullptr, this, nullptr);
    // What the reply still holds is read in the end's handler: a reader that
    // paused for its disk has not taken it yet. The request goes after it.
    if (onEnd)
        onEnd(id, end);
    const auto still = reqs_.find(id);
    if (still != reqs_.end() && still->second.reply == reply)
        reqs_.erase(still);
    if (reply)
        reply->deleteLater();
}

qint64 QtFileFetcher::read(quint64 id, char* into, qint64 max)
{
    const auto it = reqs_.find(id);
    if (it == reqs_.end() || !it->second.reply || max <= 0)
        return 0;
    return std::max<qint64>(it->second.reply->read(into, max), 0);
}

void QtFileFetcher::abort(quint64 id)
{
    const auto it = reqs_.find(id);
    if (it == reqs_.end())
        return;
    QNetworkReply* reply = it->second.reply;
    reqs_.erase(it);
    if (reply) {
        disconnect(reply, nullptr, this, nullptr);
        // An answer with an error status is let run out: the stack reports
        // that status as the reply's error at its end, and an abort before it
        // would be a second error. Such bodies are small.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->isRunning() && status >= 400) {
            connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            return;
        }
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
}

void QtFileFetcher::release(quint64 id)
{
    const auto it = reqs_.find(id);
    if (it == reqs_.end())
        return;
    QNetworkReply* reply = it->second.reply;
    reqs_.erase(it);
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    // An abort would race the error the stack is about to give it. One the
    // stack leaves waiting goes at the latest after a while.
    if (reply->isFinished()) {
        reply->deleteLater();
        return;
    }
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QTimer::singleShot(kReleasedGraceMs, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
        else
            reply->deleteLater();
    });
}

} // namespace qb
