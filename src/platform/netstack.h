#pragma once

#include <QObject>

class QNetworkAccessManager;

namespace qb {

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

    // The program's stack, made on first use and kept to the application's end.
    static NetStack& shared();

private:
    QNetworkAccessManager* nam_;
};

} // namespace qb
