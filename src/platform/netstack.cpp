#include "platform/netstack.h"

#include "platform/cookiejar.h"
#include "platform/proxyfactory.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>

namespace qb {

namespace {

const char* const kRequestNumber = "qbSignInRequest";

int defaultPort(const QUrl& url)
{
    return url.port(url.scheme().toLower() == u"https" ? 443 : 80);
}

} // namespace

NetStack::NetStack(QObject* parent)
    : QObject(parent)
    , nam_(new QNetworkAccessManager(this))
    , proxies_(new ProxyFactory)
    , jar_(new CookieJar)
{
    nam_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    nam_->setProxyFactory(proxies_); // the manager owns it
    nam_->setCookieJar(jar_); // and this
    connect(nam_, &QNetworkAccessManager::authenticationRequired, this, &NetStack::authenticate);
    connect(nam_, &QNetworkAccessManager::proxyAuthenticationRequired, this, &NetStack::authenticateProxy);
    connect(nam_, &QNetworkAccessManager::finished, this, [this](QNetworkReply* r) {
        if (!r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && refusedStream(*r))
            emit connectionWentAway(r->url());
    });
}

bool NetStack::refusedStream(const QNetworkReply& r)
{
    const QNetworkReply::NetworkError e = r.error();
    return e == QNetworkReply::ContentReSendError
        || (e == QNetworkReply::ProtocolUnknownError && r.errorString().contains(u"GOAWAY"));
}

NetStack::~NetStack() = default;

void NetStack::setProxy(const std::optional<QNetworkProxy>& p)
{
    proxies_->setChosen(p);
    // Connections made through the old route are not reused.
    nam_->clearConnectionCache();
}

std::optional<QNetworkProxy> NetStack::proxy() const
{
    return proxies_->chosen();
}

void NetStack::setProxyEnvironment(const proxy::Environment& env)
{
    proxies_->setEnvironment(env);
    nam_->clearConnectionCache();
}

void NetStack::authenticate(QNetworkReply* reply, QAuthenticator* auth)
{
    quint64 n = reply->property(kRequestNumber).toULongLong();
    if (n == 0) {
        n = nextRequest_++;
        reply->setProperty(kRequestNumber, n);
    }
    const QUrl url = reply->url();
    answer({ false, url.host(), defaultPort(url), auth->realm() }, n, auth);
}

void NetStack::authenticateProxy(const QNetworkProxy& proxy, QAuthenticator* auth)
{
    answer({ true, proxy.hostName(), proxy.port(), auth->realm() }, 0, auth);
}

// The toolkit wants the answer before the signal returns, so a question to
// the user waits here for it. (The toolkit's HTTP thread waits with it, so
// another request rarely asks meanwhile; if one does, it waits for its own
// question's answer.)
void NetStack::answer(const SignInQuestion& q, quint64 request, QAuthenticator* auth)
{
    const Credentials held { auth->user(), auth->password() };
    for (;;) {
        const SignInBook::Decision d = book_.decide(q, request, held);
        switch (d.step) {
        case SignInBook::Step::Answer:
            auth->setUser(d.credentials.user);
            auth->setPassword(d.credentials.password);
            return;
        case SignInBook::Step::Refuse:
            return;
        case SignInBook::Step::Ask: {
            if (!prompt_) {
                book_.answered(q, std::nullopt);
                return;
            }
            QPointer<NetStack> self(this);
            prompt_->ask(q, [self, q](const std::optional<Credentials>& c) {
                if (!self)
                    return;
                self->book_.answered(q, c);
                Q_EMIT self->signInAnswered();
            });
            break;
        }
        case SignInBook::Step::Wait:
            break;
        }
        if (book_.isOpen(q)) {
            // Another question's answer does not end this wait.
            QEventLoop wait;
            connect(this, &NetStack::signInAnswered, &wait, [this, &q, &wait] {
                if (!book_.isOpen(q))
                    wait.quit();
            });
            wait.exec();
            // The loop also ends when the program quits: no answer then.
            if (book_.isOpen(q))
                return;
        }
    }
}

NetStack& NetStack::shared()
{
    // Parented to the application, so it goes before the event loop's end
    // and a new application (a test's) gets a new one.
    static QPointer<NetStack> one;
    if (!one)
        one = new NetStack(QCoreApplication::instance());
    return *one;
}

} // namespace qb
