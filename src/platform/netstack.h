#pragma once

#include "platform/proxychoice.h"
#include "platform/signin.h"

#include <QObject>

#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QUrl;

namespace qb {

class CookieJar;
class ProxyFactory;

// The one network stack of the program: a QNetworkAccessManager set up once
// (proxy, cookie jar, credentials) that pages, robots.txt and files share, so
// they share its connections, its HTTP/2 sessions and what a site set.
// Redirects are the request's business: the manager follows none by itself.
class NetStack : public QObject {
    Q_OBJECT
public:
    explicit NetStack(QObject* parent = nullptr);
    ~NetStack() override;

    QNetworkAccessManager& manager() { return *nam_; }

    // The proxy of every request (nullopt: the system's, proxy::choose).
    void setProxy(const std::optional<QNetworkProxy>& p);
    std::optional<QNetworkProxy> proxy() const;
    // In place of the process's environment (a test's).
    void setProxyEnvironment(const proxy::Environment& env);

    CookieJar& cookies() { return *jar_; }

    // Who answers a server's or a proxy's request for a password: the
    // credentials given (the book's), then the prompt, once per host and
    // realm; without a prompt, nobody else.
    SignInBook& signIn() { return book_; }
    void setCredentialsPrompt(CredentialsPrompt* prompt) { prompt_ = prompt; }
    CredentialsPrompt* credentialsPrompt() const { return prompt_; }

    // The program's stack, made on first use and kept to the application's end.
    static NetStack& shared();

    // A stream an HTTP/2 connection would not take up as it went away (GOAWAY):
    // the refused ones, and those still waiting to be sent on it.
    static bool refusedStream(const QNetworkReply& r);

Q_SIGNALS:
    void signInAnswered();
    // A connection to the origin of `at` went away (an HTTP/2 GOAWAY), seen
    // in any reply of the stack that it refused before its head: the stack
    // may leave a request still waiting for its head there for ever.
    void connectionWentAway(const QUrl& at);

private:
    void authenticate(QNetworkReply* reply, QAuthenticator* auth);
    void authenticateProxy(const QNetworkProxy& proxy, QAuthenticator* auth);
    void answer(const SignInQuestion& q, quint64 request, QAuthenticator* auth);

    QNetworkAccessManager* nam_;
    ProxyFactory* proxies_; // the manager's
    CookieJar* jar_; // the manager's
    SignInBook book_;
    CredentialsPrompt* prompt_ = nullptr;
    quint64 nextRequest_ = 1;
};

} // namespace qb
