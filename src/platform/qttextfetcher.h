#pragma once

#include "platform/textfetcher.h"

#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

namespace qb {

class NetStack;

// The text fetcher on QNetworkAccessManager: a GET asking for plain text,
// from the server (no cache), following up to five redirects. A body that
// goes past the limit ends the read at once, reported cut. A read that moves
// no byte for the transfer timeout reports no answer, or a broken one when
// the head had come; so does a connection that fails within the body.
class QtTextFetcher : public QObject, public TextFetcher {
    Q_OBJECT
public:
    explicit QtTextFetcher(QObject* parent = nullptr);
    // On a stack of its own (a test's); by default the program's shared one.
    explicit QtTextFetcher(NetStack& net, QObject* parent = nullptr);
    ~QtTextFetcher() override;

    bool fetch(const QString& url, qint64 limit) override;
    void cancel() override;

    void setTransferTimeout(int ms) { timeoutMs_ = ms; }

private:
    void onReadyRead();
    void onFinished();

    QNetworkAccessManager* nam_;
    QNetworkReply* reply_ = nullptr;
    TextReply got_;
    qint64 limit_ = 0;
    quint64 readId_ = 0; // a report queued for an earlier read is dropped
    int timeoutMs_ = 30000;
};

} // namespace qb
