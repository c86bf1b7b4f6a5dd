#include "platform/qttextfetcher.h"

#include "platform/netstack.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace qb {

namespace {

constexpr int kMaxRedirects = 5;

bool requestable(const QUrl& u)
{
    if (!u.isValid() || u.isRelative() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// The connection, the proxy or the protocol failed; the errors that only
// restate the HTTP status or refuse a redirect are not among them.
bool transportFailed(QNetworkReply::NetworkError e)
{
    if (e == QNetworkReply::TooManyRedirectsError || e == QNetworkReply::InsecureRedirectError)
        return false;
    return (e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
        || (e >= QNetworkReply::ProtocolUnknownError && e <= QNetworkReply::ProtocolFailure);
}

} // namespace

QtTextFetcher::QtTextFetcher(QObject* parent)
    : QtTextFetcher(NetStack::shared(), parent)
{
}

QtTextFetcher::QtTextFetcher(NetStack& net, QObject* parent)
    : QObject(parent)
    , nam_(&net.manager())
{
}

QtTextFetcher::~QtTextFetcher()
{
    cancel();
}

bool QtTextFetcher::fetch(const QString& url, qint64 limit)
{
    const QUrl u(url);
    if (!requestable(u))
        return false;
    cancel();
    ++readId_;
    QNetworkRequest req(u);
    req.setRawHeader("Accept", "text/plain");
    if (!userAgent.isEmpty())
        req.setRawHeader("User-Agent", userAgent);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(kMaxRedirects);
    req.setTransferTimeout(timeoutMs_);
    got_ = TextReply {};
    got_.url = url;
    limit_ = limit;
    reply_ = nam_->get(req);
    connect(reply_, &QNetworkReply::readyRead, this, &QtTextFetcher::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &QtTextFetcher::onFinished);
    return true;
}

void QtTextFetcher::cancel()
{
    // Counted even when no reply is running, since this is what drops a cut report still waiting
    // in the event loop.
    ++readId_;
    if (!reply_)
        return;
    QNetworkReply* r = reply_;
    // Cleared and disconnected before abort, which emits finished at once and would otherwise
    // report the cancelled read.
    reply_ = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
}

void QtTextFetcher::onReadyRead()
{
    if (!reply_)
        return;
    // With a limit of 100 and 80 bytes held, 30 arriving bytes leave room for 20; the 10 left over
    // mark the text as cut. A body of exactly 100 is complete.
    const qint64 room = limit_ - got_.body.size();
    got_.body += reply_->read(std::max<qint64>(room, 0));
    if (reply_->bytesAvailable() > 0) {
        // More than the limit: what is past it is not wanted.
        got_.cut = true;
        got_.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QNetworkReply* r = reply_;
        reply_ = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
        // Reported from the event loop, unless another read began meanwhile.
        const TextReply done = got_;
        const quint64 id = readId_;
        QMetaObject::invokeMethod(
            this,
            [this, done, id] {
                if (const auto cb = onDone; cb && id == readId_)
                    cb(done);
            },
            Qt::QueuedConnection);
    }
}

void QtTextFetcher::onFinished()
{
    if (!reply_)
        return;
    onReadyRead();
    if (!reply_)
        return;
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    // A transport failure before the head leaves no status: no answer. One
    // after it leaves a status and part of a body, which is no file either.
    // An error status still has its body.
    got_.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    got_.broken = transportFailed(r->error());
    r->deleteLater();
    const TextReply done = got_;
    if (const auto cb = onDone)
        cb(done);
}

} // namespace qb
